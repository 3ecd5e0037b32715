// The message menu in a DOM: which items each kind of message offers to its author and to others,
// favourite stickers matched by file name, copying, replying, deleting, closing, and where the
// menu is placed.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { createContextMenu } = await import('../../shared/js/modules/chat/gestures/contextMenu.js');
const { placeMenu } = await import('../../shared/js/modules/chat/gestures/menuPosition.js');
const { copyToClipboard } = await import('../../shared/js/modules/chat/gestures/clipboard.js');

const ME = 7;
const STICKER = '/uploads/stickers/cat.webp';
const MUSIC = '[MUSIC_V1]{"id":"9","title":"Luz de luna","author":"Ana","thumb":"https://img.test/cover.jpg","preview_url":"https://a.test/p.mp3"}';
let n = 0;
const msg = (fields = {}) => ({ message_id: ++n, sender_id: 2, username: 'Bea', content: 'hola', created_at: '2025-06-04T10:00:00Z', ...fields });

const frames = () => new Promise((resolve) => window.requestAnimationFrame(() => window.requestAnimationFrame(() => window.requestAnimationFrame(resolve))));

let page;
function setup({ pickers } = {}) {
  document.body.innerHTML = '<div id="messages"></div>';
  localStorage.clear();
  const container = document.getElementById('messages');
  const calls = { reply: [], deleted: [], toasts: [], anchoring: [] };
  const deps = {
    state: { contextMenuTarget: null },
    myId: ME,
    container,
    pickers,
    showToast: (text, type) => calls.toasts.push([text, type]),
    replyMode: { enterReplyMode: (...args) => calls.reply.push(args) },
    deletion: { deleteMessage: (id) => calls.deleted.push(id) },
    scroll: { suspendAnchoring: () => calls.anchoring.push('off'), resumeAnchoring: () => calls.anchoring.push('on') },
  };
  const renderer = createRenderer({ container, state: { roomName: '2-7' }, myId: ME, lazy: createLazyMedia(container), hooks: {}, isNearBottom: () => true });
  const menu = createContextMenu(deps);
  page = {
    container, deps, calls, menu,
    add: (fields) => renderer.appendMessage(msg(fields), false) ?? container.lastElementChild,
    menuEl: () => document.querySelector('.chat-context-menu'),
    actions: () => [...document.querySelectorAll('.chat-context-menu .chat-menu-item')].map((b) => b.dataset.action),
    label: (action) => document.querySelector(`.chat-context-menu [data-action="${action}"]`)?.textContent,
    click: (action) => document.querySelector(`.chat-context-menu [data-action="${action}"]`).click(),
  };
  return page;
}

before(() => useLanguage('es'));

describe('menu items', () => {
  const cases = [
    { name: 'own text', fields: { sender_id: ME }, items: ['reply', 'copy', 'delete'] },
    { name: "someone else's text", fields: {}, items: ['reply', 'copy'] },
    { name: "someone else's music", fields: { content: MUSIC }, items: ['reply', 'copy'] },
    { name: "someone else's sticker without a pack", fields: { content: STICKER }, items: ['reply', 'favourite'] },
    { name: "someone else's sticker from a public pack", fields: { content: STICKER, sticker_pack: { name: 'Gatos', stickers: [STICKER], isPrivate: false } }, items: ['reply', 'favourite', 'open-collection'] },
    { name: "someone else's sticker from a private pack", fields: { content: STICKER, sticker_pack: JSON.stringify({ name: 'Gatos', stickers: [STICKER], isPrivate: true }) }, items: ['reply', 'favourite'] },
    { name: "someone else's sticker from an empty pack", fields: { content: STICKER, sticker_pack: { name: 'Gatos', stickers: [] } }, items: ['reply', 'favourite'] },
    { name: 'own sticker from a private pack', fields: { sender_id: ME, content: STICKER, sticker_pack: { name: 'Míos', stickers: [STICKER], isPrivate: true } }, items: ['reply', 'favourite', 'open-collection', 'delete'] },
    { name: 'own sticker held by an own collection', storage: { Mios: ['https://cdn.test/s/cat.webp?v=2'] }, fields: { sender_id: ME, content: STICKER }, items: ['reply', 'favourite', 'open-collection', 'delete'] },
    { name: 'own sticker held only by the recents', storage: { Recientes: [STICKER] }, fields: { sender_id: ME, content: STICKER }, items: ['reply', 'favourite', 'delete'] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const p = setup();
      if (c.storage) localStorage.setItem('stickerCollections', JSON.stringify(c.storage));
      assert.equal(p.menu.openContextMenu(p.add(c.fields)), true);
      assert.deepEqual(p.actions(), c.items);
    });
  }

  test('texts of the items and the quick reaction strip; "+" only with an emoji picker', () => {
    let p = setup();
    p.menu.openContextMenu(p.add({ sender_id: ME }));
    assert.deepEqual(['reply', 'copy', 'delete'].map(p.label), ['Responder', 'Copiar', 'Eliminar']);
    assert.ok(document.querySelectorAll('.chat-context-menu .reaction-choice').length >= 10);
    assert.equal(document.querySelector('.chat-menu-more'), null);
    const opened = [];
    p = setup({ pickers: { openReactionPicker: (o) => opened.push(o), closeReactionPicker: () => opened.push('closed') } });
    p.menu.openContextMenu(p.add({}));
    document.querySelector('.chat-menu-more').click();
    assert.equal(opened[0].height, 350);
    assert.ok(p.container.classList.contains('has-reaction-picker'));
    p.menu.closeContextMenu();
    assert.equal(opened[1], 'closed');
    assert.ok(!p.container.classList.contains('has-reaction-picker'));
  });

  test('a pending message opens no menu', () => {
    const p = setup();
    assert.equal(p.menu.openContextMenu(p.add({ sender_id: ME, message_id: 'temp-1' })), false);
    assert.ok(p.menuEl() === null || p.menuEl().hidden);
  });
});

describe('actions', () => {
  beforeEach(() => setup());

  test('opening marks the bubble and locks the list; closing by the overlay undoes everything', async () => {
    const bubble = page.add({});
    page.menu.openContextMenu(bubble);
    assert.equal(page.deps.state.contextMenuTarget, bubble);
    assert.ok(bubble.classList.contains('is-menu-target'));
    assert.ok(page.container.classList.contains('is-scroll-locked'));
    assert.deepEqual(page.calls.anchoring, ['off']);
    document.querySelector('.chat-menu-overlay').click();
    assert.ok(page.menuEl().hidden);
    assert.equal(page.deps.state.contextMenuTarget, null);
    assert.ok(!bubble.classList.contains('is-menu-target'));
    assert.ok(!page.container.classList.contains('is-scroll-locked'));
    await frames();
    assert.deepEqual(page.calls.anchoring, ['off', 'on']);
  });

  test('favourites are added first and removed by file name, with their toasts and events', () => {
    localStorage.setItem('stickerCollections', JSON.stringify({ Favoritos: ['https://cdn.test/a/dog.png', 'https://cdn.test/b/cat.webp?size=2'], Gatos: ['x.png'] }));
    const events = [];
    window.addEventListener('stickerAction', (e) => events.push(e.detail));
    const bubble = page.add({ content: STICKER });
    page.menu.openContextMenu(bubble);
    assert.equal(page.label('favourite'), 'Quitar de favoritos');
    page.click('favourite');
    assert.deepEqual(JSON.parse(localStorage.getItem('stickerCollections')), { Favoritos: ['https://cdn.test/a/dog.png'], Gatos: ['x.png'] });
    page.menu.openContextMenu(bubble);
    assert.equal(page.label('favourite'), 'Añadir a favoritos');
    page.click('favourite');
    assert.deepEqual(JSON.parse(localStorage.getItem('stickerCollections')).Favoritos, [STICKER, 'https://cdn.test/a/dog.png']);
    assert.deepEqual(page.calls.toasts.map((t) => t[0]), ['Quitado de favoritos', 'Añadido a favoritos']);
    assert.deepEqual(events, [
      { action: 'remove', section: 'Favoritos', url: STICKER },
      { action: 'add', section: 'Favoritos', url: STICKER },
    ]);
  });

  test('"Abrir colección" asks for the pack with the sticker', () => {
    const pack = { name: 'Gatos', stickers: [STICKER], isPrivate: false };
    const asked = [];
    window.addEventListener('requestOpenStickerPack', (e) => asked.push(e.detail));
    page.menu.openContextMenu(page.add({ content: STICKER, sticker_pack: pack }));
    page.click('open-collection');
    assert.deepEqual(asked, [{ url: STICKER, pack }]);
    assert.ok(page.menuEl().hidden);
  });

  test('copy puts the content (a song\'s title) on the clipboard and says so', async () => {
    const copied = [];
    Object.defineProperty(window, 'isSecureContext', { value: true, configurable: true });
    Object.defineProperty(window.navigator, 'clipboard', { value: { writeText: async (v) => copied.push(v) }, configurable: true });
    try {
      for (const content of ['hola [E:cat.webp] mundo', MUSIC]) {
        page.menu.openContextMenu(page.add({ content }));
        page.click('copy');
        await new Promise((r) => setTimeout(r, 0));
      }
    } finally {
      delete window.navigator.clipboard;
      delete window.isSecureContext;
    }
    assert.deepEqual(copied, ['hola [E:cat.webp] mundo', 'Luz de luna']);
    assert.deepEqual(page.calls.toasts, [['Texto copiado', 'success'], ['Texto copiado', 'success']]);
  });

  test('reply and delete act on the message and close the menu', () => {
    const own = page.add({ sender_id: ME, message_id: 41, content: 'mío' });
    page.menu.openContextMenu(own);
    page.click('reply');
    assert.ok(page.menuEl().hidden);
    assert.deepEqual(page.calls.reply, [[41, 'Tú', 'mío', null, false, false, null, ME, null]]);
    page.menu.openContextMenu(own);
    page.click('delete');
    assert.deepEqual(page.calls.deleted, [41]);
    assert.ok(page.menuEl().hidden);
  });
});

describe('clipboard without a secure context', () => {
  test('falls back to a hidden text area and the copy command, and reports failure', async () => {
    const toasts = [];
    let copied = null;
    document.execCommand = (command) => {
      copied = command === 'copy' ? document.querySelector('textarea')?.value : null;
      return true;
    };
    assert.equal(await copyToClipboard('abc', { toast: (m) => toasts.push(m) }), true);
    assert.equal(copied, 'abc');
    assert.equal(document.querySelector('textarea'), null);
    document.execCommand = () => false;
    assert.equal(await copyToClipboard('abc', { toast: (m) => toasts.push(m) }), false);
    assert.deepEqual(toasts, ['Texto copiado']);
    delete document.execCommand;
  });
});

describe('placement', () => {
  const viewport = { width: 1280, height: 800 };
  const bubble = (top, bottom, left = 500, width = 200) => ({ top, bottom, left, width });
  const cases = [
    { name: 'below with a 10 px gap, centred', bubble: bubble(100, 150), menu: { width: 200, height: 250 }, want: { left: 500, top: 160 } },
    { name: 'above when it would pass the bottom', bubble: bubble(500, 600), menu: { width: 200, height: 250 }, want: { left: 500, top: 240 } },
    { name: 'never above 10 px from the top', bubble: bubble(120, 560), menu: { width: 200, height: 250 }, want: { left: 500, top: 10 } },
    { name: 'kept 10 px inside on the left', bubble: bubble(100, 150, 0, 40), menu: { width: 200, height: 250 }, want: { left: 10, top: 160 } },
    { name: 'kept 10 px inside on the right', bubble: bubble(100, 150, 1240, 40), menu: { width: 200, height: 250 }, want: { left: 1070, top: 160 } },
    { name: 'an unmeasured menu counts as 215 x 280', bubble: bubble(100, 520), menu: { width: 0, height: 0 }, want: { left: 493, top: 10 } },
    { name: 'unmeasured, below', bubble: bubble(100, 150), menu: null, want: { left: 493, top: 160 } },
    { name: 'the picker lowers the limit by 350 px', bubble: bubble(150, 200), menu: { width: 200, height: 250 }, bottomLimit: 450, want: { left: 500, top: 10 } },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(placeMenu({ bubble: c.bubble, menu: c.menu, viewport, bottomLimit: c.bottomLimit }), c.want);
    });
  }
});
