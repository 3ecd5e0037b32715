// Gestures and scrolling of the conversation page in Chromium against the real server: teleporting
// to a message 300 messages back, the right-click menu (copy, reply, delete), swipe to reply,
// double click to like, and the jump-to-bottom counter.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { sql } from '../server/features/chat-fixture.mjs';
import { registerFriends, sendConfirmed, openChat as openChatPage, room, disconnectAll } from './helpers/chat.mjs';

const skip = missingRequirement();

let env;
let server;
const users = {};
const send = (user, to, content) => sendConfirmed(server, user, room(user, to), content, { receiver_id: to.userId });

async function openChat(user, partner, { size } = {}) {
  const page = await openChatPage(env, user, `userId=${partner.userId}`, { size });
  // Every toast text the page shows, in order.
  await page.evaluate(() => {
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('chat-toast')) window.__toasts.push(n.textContent);
    }).observe(document.body, { childList: true });
  });
  return page;
}

const bubbleOf = (page, text) => page.locator('.message-bubble', { has: page.locator('.message-text', { hasText: new RegExp(`^${text}$`) }) });

before(async () => {
  if (skip) return;
  env = await startBrowserEnv();
  server = env.server;
  Object.assign(users, await registerFriends(server, ['ana', 'bea', 'eva'], [['ana', 'bea'], ['ana', 'eva']]));
});

after(async () => {
  disconnectAll(users);
  await env?.stop();
});

describe('teleport and the jump button', { skip }, () => {
  let target;
  before(async () => {
    if (skip) return;
    const { ana, eva } = users;
    for (let i = 0; i < 330; i++) {
      const sent = await send(i % 2 ? eva : ana, i % 2 ? ana : eva, `mensaje ${i}`);
      if (i === 29) target = sent.message_id;
    }
  });

  test('a message 300 messages back is loaded, centred and flashed', async () => {
    const page = await openChat(users.ana, users.eva, { size: { width: 1100, height: 760 } });
    assert.equal(await page.locator('.message-bubble').count(), 100);
    const watch = page.evaluate((id) => new Promise((resolve) => {
      new MutationObserver((_, obs) => {
        const bubble = document.getElementById(`msg-${id}`);
        if (bubble?.classList.contains('highlight-flash')) {
          obs.disconnect();
          resolve(true);
        }
      }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    }), target);
    await page.evaluate((id) => window.scrollToMessage(`msg-${id}`), target);
    await watch;
    assert.equal(await page.locator('.message-bubble').count(), 315);
    assert.deepEqual(await page.evaluate(() => window.__toasts), ['⏳ Descargando historial...', 'Sincronizando 315 mensajes...']);
    await page.waitForFunction(() => !window.chatController.state.isProgrammaticScroll);
    const box = await page.evaluate((id) => {
      const list = document.getElementById('messages-container').getBoundingClientRect();
      const b = document.getElementById(`msg-${id}`).getBoundingClientRect();
      return { inside: b.top >= list.top && b.bottom <= list.bottom, list: [list.top, list.bottom], bubble: [b.top, b.bottom], count: document.querySelectorAll('.message-bubble').length };
    }, target);
    assert.ok(box.inside, `the message is in view: ${JSON.stringify(box)}`);
    assert.equal(await page.isVisible('#jump-bottom'), true);
    assert.equal((await bubbleOf(page, 'mensaje 29').getAttribute('id')), `msg-${target}`);
    await env.screenshot(page, 'chat-teleport');

    // A message that no longer exists says so and leaves the list.
    await page.evaluate(() => window.scrollToMessage('msg-987654'));
    await page.waitForFunction(() => window.__toasts.includes('El mensaje original fue eliminado.'));
    assert.equal(await page.locator('.message-bubble').count(), 315);
    await page.context().close();
  });

  test('messages arriving below the view raise the counter; the button goes to the bottom and resets it', async () => {
    const { ana, eva } = users;
    const page = await openChat(ana, eva);
    await page.$eval('#messages-container', (c) => { c.scrollTop = c.scrollHeight / 3; c.dispatchEvent(new Event('scroll')); });
    await page.waitForFunction(() => !window.chatController.state.isManualScrolling);
    assert.equal(await page.isVisible('#jump-bottom'), true);
    await send(eva, ana, 'nuevo 1');
    await send(eva, ana, 'nuevo 2');
    assert.equal(await waitForText(page, '#jump-badge', '2'), '2');
    await page.click('#jump-bottom');
    await page.waitForFunction(() => {
      const c = document.getElementById('messages-container');
      return c.scrollHeight - c.scrollTop - c.clientHeight < 2;
    });
    await page.waitForFunction(() => document.getElementById('jump-badge').hidden && document.getElementById('jump-bottom').hidden);
    assert.equal(await page.evaluate(() => window.chatController.state.unreadScrollCount), 0);
    await page.context().close();
  });
});

describe('the message menu and gestures', { skip }, () => {
  test('right click: copy, reply and delete (own messages only)', async () => {
    const { ana, bea } = users;
    await send(bea, ana, 'copia esto');
    const mine = await send(ana, bea, 'esto lo borro');
    const page = await openChat(ana, bea);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });

    await bubbleOf(page, 'copia esto').click({ button: 'right' });
    await page.waitForSelector('.chat-context-menu:not([hidden])');
    assert.deepEqual(await page.$$eval('.chat-context-menu .chat-menu-item', (b) => b.map((x) => x.textContent)), ['Responder', 'Copiar']);
    assert.ok(await page.locator('.chat-context-menu .reaction-choice').count() >= 10);
    const placed = await page.evaluate(() => {
      const r = document.querySelector('.chat-context-menu').getBoundingClientRect();
      return r.left >= 10 && r.top >= 10 && r.right <= innerWidth - 10 && r.bottom <= innerHeight;
    });
    assert.ok(placed, 'the menu stays inside the window');
    await env.screenshot(page, 'chat-context-menu');
    await page.click('.chat-context-menu [data-action="copy"]');
    await page.waitForFunction(() => window.__toasts.includes('Texto copiado'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'copia esto');
    assert.equal(await page.isVisible('.chat-context-menu'), false);

    await bubbleOf(page, 'copia esto').click({ button: 'right' });
    await page.click('.chat-context-menu [data-action="reply"]');
    await page.waitForSelector('#reply-bar:not([hidden])');
    assert.equal((await page.textContent('#reply-author')).trim(), 'Bea');
    assert.equal((await page.textContent('#reply-snippet')).trim(), 'copia esto');
    await page.click('#reply-cancel');

    await bubbleOf(page, 'esto lo borro').click({ button: 'right' });
    assert.deepEqual(await page.$$eval('.chat-context-menu .chat-menu-item', (b) => b.map((x) => x.textContent)), ['Responder', 'Copiar', 'Eliminar']);
    await page.click('.chat-context-menu [data-action="delete"]');
    await page.click('#delete-dialog [data-action="confirm"]');
    await page.waitForSelector(`#msg-${mine.message_id}`, { state: 'detached' });
    const rows = await sql(server, `SELECT COUNT(*) AS n FROM chat_messages WHERE id = ${Number(mine.message_id)}`);
    assert.equal(rows[0].n, 0, 'deleted on the server');
    await page.context().close();
  });

  test('a mouse drag to the right answers the message; a double click likes it with a heart', async () => {
    const { ana, bea } = users;
    await send(bea, ana, 'arrástrame');
    const page = await openChat(ana, bea);
    const bubble = bubbleOf(page, 'arrástrame');
    const box = await bubble.boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 10, y);
    await page.mouse.down();
    for (const dx of [5, 30, 60, 100, 140]) await page.mouse.move(box.x + 10 + dx, y);
    assert.equal(await bubble.evaluate((b) => b.style.transform), 'translateX(120px)');
    await page.mouse.up();
    await page.waitForSelector('#reply-bar:not([hidden])');
    assert.equal((await page.textContent('#reply-snippet')).trim(), 'arrástrame');
    assert.equal(await bubble.evaluate((b) => b.style.transform), '');
    await page.click('#reply-cancel');

    await bubble.locator('.message-text').dblclick();
    await bubble.locator('.reaction-badge[data-emoji="❤️"]').waitFor();
    await page.context().close();
  });
});
