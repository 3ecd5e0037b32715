// Live signals of conversations in Chromium against the real server: a message in view is marked
// read and the sender sees the reader's avatar under it, typing shows and clears on the other
// side, reactions toggle on and off for both sides with their details, and a group of three
// shows every member's read position.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { createGroup } from '../server/features/chat-fixture.mjs';
import { registerFriends, sendConfirmed, openChat as openChatPage, room, disconnectAll } from './helpers/chat.mjs';

const skip = missingRequirement();

let env;
let server;
const users = {};

const openChat = (user, query, { size = { width: 1000, height: 720 } } = {}) => openChatPage(env, user, query, { size });
const send = (user, roomName, content) => sendConfirmed(server, user, roomName, content);

// Finite animations (a dialog opening, a badge fading in) are over, so screenshots show the end state.
const animationsDone = (page) => page.waitForFunction(() => document.getAnimations()
  .every((a) => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity));
const readers = (page, messageId) => page.$$eval(`#msg-${messageId} .read-receipts .stack-avatar-wrap`, (els) => els.map((e) => e.dataset.userId));
const badgeState = (page, messageId) => page.$$eval(`#msg-${messageId} .reaction-badge`, (els) => els.map((b) => ({
  emoji: b.dataset.emoji, count: b.querySelector('.reaction-count')?.textContent ?? '1', mine: b.classList.contains('is-mine'),
})));

before(async () => {
  if (skip) return;
  env = await startBrowserEnv();
  server = env.server;
  Object.assign(users, await registerFriends(server, ['lia', 'max', 'noa'], [['lia', 'max'], ['lia', 'noa'], ['max', 'noa']]));
});

after(async () => {
  disconnectAll(users);
  await env?.stop();
});

describe('direct conversations', { skip }, () => {
  test('a message in view is marked read and its sender sees the reader under it', async () => {
    const { lia, max } = users;
    const sent = await send(max, room(lia, max), '¿Conectas esta noche?');
    const maxPage = await openChat(max, `userId=${lia.userId}`);
    assert.deepEqual(await readers(maxPage, sent.message_id), []);
    const liaPage = await openChat(lia, `userId=${max.userId}`);
    await liaPage.waitForSelector(`#msg-${sent.message_id}.received`);
    await maxPage.waitForFunction((id) => document.querySelector(`#msg-${id} .read-receipts`), sent.message_id);
    assert.deepEqual(await readers(maxPage, sent.message_id), [String(lia.userId)]);
    // The reader's own page draws no mark of its own.
    assert.equal(await liaPage.$$eval('.read-receipts', (s) => s.length), 0);
    // After a reload the sender still sees it, from the stored read state.
    await maxPage.reload();
    await maxPage.waitForFunction((id) => document.querySelector(`#msg-${id} .read-receipts`), sent.message_id);
    assert.deepEqual(await readers(maxPage, sent.message_id), [String(lia.userId)]);
    await animationsDone(maxPage);
    await env.screenshot(maxPage, 'chat-signals-direct-read');
    await liaPage.context().close();
    await maxPage.context().close();
  });

  test('typing shows on the other side with the header line, and clears when the writer stops', async () => {
    const { lia, max } = users;
    const liaPage = await openChat(lia, `userId=${max.userId}`);
    const maxPage = await openChat(max, `userId=${lia.userId}`);
    const statusBefore = (await maxPage.textContent('#header-status-text')).trim();
    await liaPage.click('#message-input');
    await liaPage.keyboard.type('estoy escribiendo');
    await maxPage.waitForSelector('#messages-container > .typing-indicator:last-child .typing-dot');
    await waitForText(maxPage, '#header-status-text', 'Escribiendo...');
    assert.deepEqual(await maxPage.$$eval('.typing-indicator .stack-avatar-wrap', (els) => els.map((e) => e.dataset.userId)), [String(lia.userId)]);
    await animationsDone(maxPage);
    await env.screenshot(maxPage, 'chat-signals-typing');
    // Three seconds without a keystroke end the burst.
    await maxPage.waitForSelector('.typing-indicator', { state: 'detached' });
    await waitForText(maxPage, '#header-status-text', statusBefore);
    // Sending ends it at once: the message arrives and nobody is typing any more.
    await liaPage.keyboard.type(' y envío');
    await maxPage.waitForSelector('.typing-indicator');
    await liaPage.keyboard.press('Enter');
    await waitForText(maxPage, '.message-bubble.received:last-of-type .message-text', 'estoy escribiendo y envío');
    await maxPage.waitForSelector('.typing-indicator', { state: 'detached' });
    await liaPage.context().close();
    await maxPage.context().close();
  });

  test('a reaction toggles on and off and reaches the other side, with its details', async () => {
    const { lia, max } = users;
    const sent = await send(lia, room(lia, max), 'mira este clip');
    const liaPage = await openChat(lia, `userId=${max.userId}`);
    const maxPage = await openChat(max, `userId=${lia.userId}`);
    await maxPage.waitForSelector(`#msg-${sent.message_id}`);

    assert.equal(await maxPage.evaluate((id) => window.handleReactionToggle(id, '🔥'), sent.message_id), true);
    await maxPage.waitForSelector(`#msg-${sent.message_id} .reaction-badge.is-mine`);
    await liaPage.waitForSelector(`#msg-${sent.message_id} .reaction-badge`);
    assert.deepEqual(await badgeState(liaPage, sent.message_id), [{ emoji: '🔥', count: '1', mine: false }]);

    // The other side joins in with a click on the badge.
    await liaPage.click(`#msg-${sent.message_id} .reaction-badge`);
    await liaPage.waitForFunction((id) => document.querySelector(`#msg-${id} .reaction-count`)?.textContent === '2', sent.message_id);
    await maxPage.waitForFunction((id) => document.querySelector(`#msg-${id} .reaction-count`)?.textContent === '2', sent.message_id);
    assert.deepEqual(await badgeState(liaPage, sent.message_id), [{ emoji: '🔥', count: '2', mine: true }]);

    // A right click lists who reacted.
    await maxPage.click(`#msg-${sent.message_id} .reaction-badge`, { button: 'right' });
    await maxPage.waitForFunction(() => document.querySelectorAll('.reaction-details:not([hidden]) .reaction-details-user').length === 2);
    const names = await maxPage.$$eval('.reaction-details-name', (els) => els.map((e) => e.textContent).sort());
    assert.deepEqual(names, ['Lia', 'Max']);
    await animationsDone(maxPage);
    await env.screenshot(maxPage, 'chat-signals-reaction-details');
    await maxPage.keyboard.press('Escape');

    // Clicking one's own badge takes the reaction back, on both sides.
    await maxPage.click(`#msg-${sent.message_id} .reaction-badge`);
    await maxPage.waitForFunction((id) => !document.querySelector(`#msg-${id} .reaction-count`)
      && !document.querySelector(`#msg-${id} .reaction-badge.is-mine`), sent.message_id);
    await liaPage.waitForFunction((id) => !document.querySelector(`#msg-${id} .reaction-count`), sent.message_id);
    assert.deepEqual(await badgeState(liaPage, sent.message_id), [{ emoji: '🔥', count: '1', mine: true }]);
    await animationsDone(liaPage);
    await env.screenshot(liaPage, 'chat-signals-reactions');
    await liaPage.context().close();
    await maxPage.context().close();
  });

  test('badges added under the last message keep a list at the bottom', async () => {
    const { lia, noa } = users;
    let last;
    for (let i = 1; i <= 30; i++) last = await send(noa, room(lia, noa), `línea ${i} de una charla larga`);
    const page = await openChat(noa, `userId=${lia.userId}`);
    const atBottom = () => page.waitForFunction(() => {
      const list = document.getElementById('messages-container');
      return list.scrollHeight > list.clientHeight && list.scrollHeight - list.scrollTop - list.clientHeight <= 1;
    });
    await atBottom();
    assert.equal(await page.evaluate((id) => window.handleReactionToggle(id, '👍'), last.message_id), true);
    await page.waitForSelector(`#msg-${last.message_id} .reaction-badge`);
    await atBottom();
    await page.context().close();
  });
});

describe('group conversations', { skip }, () => {
  test('three members: each reader appears under the message they read, one\'s own never', async () => {
    const { lia, max, noa } = users;
    const created = await createGroup(server, lia, { name: 'Escuadra', members: [max, noa] });
    assert.equal(created.status, 200);
    const groupRoom = `group_${created.body.groupId}`;
    const query = `groupId=${created.body.groupId}`;
    await send(max, groupRoom, 'buenas');
    const question = await send(lia, groupRoom, '¿Todos listos para la partida?');
    const liaPage = await openChat(lia, query);

    const maxPage = await openChat(max, query);
    await liaPage.waitForFunction((id) => document.querySelector(`#msg-${id} .read-receipts`), question.message_id);
    assert.deepEqual(await readers(liaPage, question.message_id), [String(max.userId)]);

    const noaPage = await openChat(noa, query);
    await liaPage.waitForFunction((id) => document.querySelectorAll(`#msg-${id} .read-receipts .stack-avatar-wrap`).length === 2, question.message_id);
    assert.deepEqual((await readers(liaPage, question.message_id)).sort(), [String(max.userId), String(noa.userId)].sort());
    // Max sees Noa (never himself) under the message; Noa's page shows Max there.
    const others = async (page, me, other) => {
      await page.waitForFunction(({ id, other }) => document.querySelector(`#msg-${id} .read-receipts [data-user-id="${other}"]`),
        { id: question.message_id, other: String(other.userId) });
      const shown = await page.$$eval('.read-receipts .stack-avatar-wrap', (els) => els.map((e) => e.dataset.userId));
      assert.ok(!shown.includes(String(me.userId)), `own avatar drawn: ${shown}`);
    };
    await others(maxPage, max, noa);
    await others(noaPage, noa, max);
    await animationsDone(liaPage);
    await env.screenshot(liaPage, 'chat-signals-group-read');
    for (const page of [liaPage, maxPage, noaPage]) await page.context().close();
  });
});
