// Avatar frames around the avatars of every kind (whose frame each kind may show, frames of
// avatars drawn later or changed later, addresses an image must not load) and the badge dialog
// (first unseen badge, live unlocks, one "mark seen" per closing).
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh, waitForDom, routedFetch } from './helpers/dom.mjs';

installDom({ url: 'http://zephyrnest.test/user_profile.html' });
const realFetch = globalThis.fetch;
const engine = await import(new URL('../../shared/js/modules/i18n/engine.js', import.meta.url).href);
const API = 'http://zephyrnest.test/app';

const me = (fields) => ({ 'GET /api/user/me': { success: true, data: { userId: 7, username: 'yo', ...fields } } });
const flush = () => new Promise((r) => setTimeout(r, 0));

before(async () => {
  routedFetch({});
  await engine.loadTranslations('shell');
  localStorage.setItem('authToken', 'tok');
});
afterEach(() => { globalThis.fetch = realFetch; });

describe('whose frame an avatar shows', async () => {
  const { frameFor } = await importFresh('js/modules/ui/avatarFrames.js');
  const avatar = (kind, frame) => {
    const img = document.createElement('img');
    img.className = kind;
    if (frame !== undefined) img.setAttribute('data-frame-url', frame);
    return img;
  };
  const OWN = '/frames/own.png';
  // [kind, data-frame-url (undefined: no attribute), page user id, expected]
  const cases = [
    ['chat-list-avatar', '/frames/p.png', null, '/frames/p.png'],
    ['chat-list-avatar', '', null, null],
    ['chat-list-avatar', 'null', null, null],
    ['chat-header-avatar', undefined, null, null],
    ['member-avatar', '/frames/m.png', null, '/frames/m.png'],
    ['search-result-avatar', '', null, null],
    ['message-avatar', 'null', null, null],
    ['side-menu-avatar', undefined, null, OWN],
    ['side-menu-avatar', '/frames/m.png', null, '/frames/m.png'],
    ['profile-avatar', '', null, OWN],
    ['profile-avatar', '', '7', OWN],
    ['profile-avatar', '', '8', null],
    ['profile-avatar', '/frames/x.png', '8', '/frames/x.png'],
    ['profile-avatar', undefined, null, null],
  ];
  for (const [kind, attr, pageUserId, expected] of cases) {
    test(`${kind} with ${JSON.stringify(attr)} on ${pageUserId ? `profile ${pageUserId}` : 'own page'} → ${expected}`, () => {
      assert.equal(frameFor(avatar(kind, attr), OWN, { ownId: 7, pageUserId }), expected);
    });
  }
  test('no own frame: the menu avatar and one\'s own profile show none', () => {
    assert.equal(frameFor(avatar('side-menu-avatar'), null, { ownId: 7 }), null);
    assert.equal(frameFor(avatar('profile-avatar', ''), null, { ownId: 7 }), null);
  });
});

describe('frames on the page', () => {
  let frames;
  beforeEach(async () => {
    document.body.innerHTML = '';
    frames = await importFresh('js/modules/ui/avatarFrames.js');
  });
  afterEach(() => frames.stopEquippedFrames?.());
  const wrapOf = (img) => (img.parentElement?.classList.contains('avatar-frame-wrap') ? img.parentElement : null);
  const frameSrc = (img) => wrapOf(img)?.querySelector('img.avatar-frame')?.getAttribute('src') ?? null;
  const add = (html) => {
    const box = document.createElement('div');
    box.innerHTML = html;
    document.body.append(box);
    return box.querySelector('img');
  };

  test('present and later avatars are wrapped once, the frame 10 px larger and on top', async () => {
    routedFetch(me({ equipped_frame: '/uploads/frames/gold.png' }));
    const menu = add('<img class="side-menu-avatar" width="64" height="64">');
    await frames.applyEquippedFrames();
    assert.equal(frameSrc(menu), `${API}/uploads/frames/gold.png`);
    const frame = wrapOf(menu).querySelector('.avatar-frame');
    assert.equal(frame.style.width, 'calc(100% + 10px)');
    assert.equal(frame.getAttribute('alt'), '');
    assert.equal(wrapOf(menu).lastElementChild, frame, 'the frame comes after the avatar');

    const row = add('<img class="chat-list-avatar" width="50" data-frame-url="/uploads/frames/p.png">');
    await waitForDom(document.body, () => wrapOf(row));
    assert.equal(frameSrc(row), `${API}/uploads/frames/p.png`);
    // The same avatar moved elsewhere is not wrapped again.
    document.body.append(wrapOf(row));
    await flush();
    assert.equal(document.querySelectorAll('.avatar-frame-wrap').length, 2);
    assert.equal(wrapOf(wrapOf(row)), null);
  });

  test('frames an image must not load are not drawn; http(s) and backend paths are', async () => {
    routedFetch(me({ equipped_frame: 'javascript:alert(1)' }));
    const html = [
      ['javascript:alert(1)', null],
      ['data:text/html;base64,PHNjcmlwdD4=', null],
      ['vbscript:msgbox', null],
      ['httpx://evil.test/f.png', null],
      ['https://cdn.test/f.png', 'https://cdn.test/f.png'],
      ['/uploads/frames/a.png', `${API}/uploads/frames/a.png`],
    ];
    const imgs = html.map(([url]) => {
      const img = add('<img class="member-avatar" width="40">');
      img.setAttribute('data-frame-url', url);
      return img;
    });
    const menu = add('<img class="side-menu-avatar" width="64">');
    await frames.applyEquippedFrames();
    imgs.forEach((img, i) => assert.equal(frameSrc(img), html[i][1], html[i][0]));
    assert.equal(frameSrc(menu), null, 'an unsafe own frame is not drawn either');
  });

  test('a frame that changes later is redrawn; one that goes away is removed', async () => {
    routedFetch(me({}));
    const row = add('<img class="chat-list-avatar" width="50" data-frame-url="/uploads/frames/a.png">');
    await frames.applyEquippedFrames();
    assert.equal(frameSrc(row), `${API}/uploads/frames/a.png`);
    row.setAttribute('data-frame-url', '/uploads/frames/b.png');
    await waitForDom(document.body, () => frameSrc(row) === `${API}/uploads/frames/b.png`);
    assert.equal(wrapOf(row).querySelectorAll('.avatar-frame').length, 1);
    row.setAttribute('data-frame-url', '');
    await waitForDom(document.body, () => !wrapOf(row)?.querySelector('.avatar-frame'));
    row.setAttribute('data-frame-url', '/uploads/frames/c.png');
    await waitForDom(document.body, () => frameSrc(row) === `${API}/uploads/frames/c.png`);
    assert.equal(document.querySelectorAll('.avatar-frame').length, 1);
  });

  test('without the own record, avatars still show their own frames', async () => {
    routedFetch({ 'GET /api/user/me': new Error('caído') });
    const menu = add('<img class="side-menu-avatar" width="64">');
    const row = add('<img class="chat-list-avatar" width="50" data-frame-url="/uploads/frames/p.png">');
    await frames.applyEquippedFrames();
    assert.equal(frameSrc(menu), null);
    assert.equal(frameSrc(row), `${API}/uploads/frames/p.png`);
  });
});

describe('badge dialog', () => {
  let badges;
  let vibrations;
  beforeEach(async () => {
    document.body.innerHTML = '';
    vibrations = [];
    navigator.vibrate = (ms) => vibrations.push(ms);
    badges = await importFresh('js/modules/ui/badgeModal.js');
  });
  const dialog = () => document.querySelector('.badge-modal');
  const shownName = () => dialog().querySelector('.badge-modal-name').textContent;
  const shownImage = () => dialog().querySelector('.badge-modal-image').getAttribute('src');
  const marks = (calls) => calls.filter((c) => c.key === 'POST /api/badges/mark-seen').length;

  test('the first unseen badge is shown, its name as text, with a short vibration', async () => {
    const calls = routedFetch({
      'GET /api/badges/unseen': { success: true, badges: [{ name: '<b>Leyenda</b>', image_url: '/uploads/badges/l.png' }, { name: 'Otra', image_url: '/o.png' }] },
    });
    await badges.checkUnseenBadges();
    assert.equal(dialog().hidden, false);
    assert.equal(shownName(), '<b>Leyenda</b>');
    assert.equal(dialog().querySelector('b'), null);
    assert.equal(shownImage(), `${API}/uploads/badges/l.png`);
    assert.equal(dialog().querySelector('.modal-title').textContent, '¡Nueva insignia!');
    assert.equal(vibrations.length, 1);
    assert.ok(vibrations[0] > 0 && vibrations[0] <= 300, `short vibration, got ${vibrations[0]}`);
    assert.equal(marks(calls), 0, 'nothing is marked seen before the dialog is closed');
    dialog().querySelector('button').click();
  });

  for (const [label, answer] of [['an empty list', { success: true, badges: [] }], ['no list', { success: true }], ['a refusal', new Error('no')]]) {
    test(`${label}: no dialog`, async () => {
      routedFetch({ 'GET /api/badges/unseen': answer });
      await badges.checkUnseenBadges();
      assert.ok(!dialog() || dialog().hidden);
      assert.equal(vibrations.length, 0);
    });
  }

  const closers = [
    ['the button', () => dialog().querySelector('button').click()],
    ['Escape', () => document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a click outside', () => dialog().dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true }))],
  ];
  for (const [how, close] of closers) {
    test(`closing by ${how} marks the badges seen once`, async () => {
      const calls = routedFetch({});
      badges.showBadgeModal({ name: 'A', image_url: '/a.png' });
      close();
      await flush();
      assert.equal(dialog().hidden, true);
      assert.equal(marks(calls), 1);
      close();
      await flush();
      assert.equal(marks(calls), 1, 'closing a closed dialog sends nothing');
    });
  }

  test('live unlocks: a second badge while open replaces the first; after closing the next one reopens', async () => {
    const calls = routedFetch({});
    const handlers = new Map();
    badges.initBadgeListener({ on: (event, fn) => handlers.set(event, fn) });
    handlers.get('badge_unlocked')({ name: 'Primera', image_url: '/1.png' });
    handlers.get('badge_unlocked')({ name: 'Segunda', image_url: '/2.png' });
    assert.equal(shownName(), 'Segunda');
    assert.equal(document.querySelectorAll('.badge-modal').length, 1);
    dialog().querySelector('button').click();
    await flush();
    assert.equal(marks(calls), 1);
    handlers.get('badge_unlocked')({ name: 'Tercera', image_url: '/3.png' });
    assert.equal(dialog().hidden, false);
    assert.equal(shownName(), 'Tercera');
    dialog().querySelector('button').click();
    await flush();
    assert.equal(marks(calls), 2);
  });

  test('a badge picture an image must not load is not set', () => {
    routedFetch({});
    badges.showBadgeModal({ name: 'X', image_url: 'javascript:alert(1)' });
    assert.equal(shownImage(), null);
    assert.equal(dialog().querySelector('.badge-modal-image').hidden, true);
    dialog().querySelector('button').click();
  });
});
