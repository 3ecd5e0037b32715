// The conversation page in Chromium against the real server: sending with the pending and
// confirmed states, live delivery, history after a reload, the cache-first load, older pages,
// unread counts, conversation filtering, albums through the relay, missing files, deletion,
// removed members, invitations, and screenshots of busy conversations.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, rm } from 'node:fs/promises';
import path from 'node:path';
import { startBrowserEnv, missingRequirement, waitForText, storageItem } from './helpers/browser.mjs';
import { befriend, createGroup, sql } from '../server/features/chat-fixture.mjs';
import { registerFriends, sendConfirmed, historyLoaded, openChat as openChatPage, room, disconnectAll } from './helpers/chat.mjs';

const skip = missingRequirement();
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==', 'base64');

let env;
let server;
const users = {};

const openChat = (user, query, options) => openChatPage(env, user, query, options);
const loaded = historyLoaded;
const send = (user, roomName, content, extra) => sendConfirmed(server, user, roomName, content, extra);
const bubbleTexts = (page) => page.$$eval('#messages-container .message-bubble .message-text', (els) => els.map((e) => e.textContent));

before(async () => {
  if (skip) return;
  env = await startBrowserEnv();
  server = env.server;
  Object.assign(users, await registerFriends(server, ['ana', 'bea', 'cai', 'dan'], [['ana', 'bea'], ['ana', 'cai'], ['bea', 'cai']]));
});

after(async () => {
  disconnectAll(users);
  await env?.stop();
});

describe('direct conversations', { skip }, () => {
  test('a message shows pending then confirmed for the sender, live for the partner, and stays after a reload', async () => {
    const { ana, bea } = users;
    const anaPage = await openChat(ana, `userId=${bea.userId}`);
    const beaPage = await openChat(bea, `userId=${ana.userId}`);
    await anaPage.evaluate(() => {
      const container = document.getElementById('messages-container');
      window.__first = new Promise((resolve) => {
        const obs = new MutationObserver(() => {
          const bubble = container.querySelector('.message-bubble.sent');
          if (!bubble) return;
          obs.disconnect();
          resolve({ id: bubble.id, pending: bubble.classList.contains('pending'), time: bubble.querySelector('.msg-time').textContent });
        });
        obs.observe(container, { childList: true, subtree: true });
      });
    });
    await anaPage.click('#message-input');
    await anaPage.keyboard.type('hola Bea <b>');
    await anaPage.keyboard.press('Enter');
    const first = await anaPage.evaluate(() => window.__first);
    assert.match(first.id, /^msg-temp-\d+$/);
    assert.deepEqual([first.pending, first.time], [true, '🕒']);
    await anaPage.waitForSelector('.message-bubble.sent:not(.pending)[id^="msg-"]');
    const confirmed = await anaPage.$eval('.message-bubble.sent', (b) => ({ id: b.id, time: b.querySelector('.msg-time').textContent }));
    assert.match(confirmed.id, /^msg-\d+$/);
    assert.match(confirmed.time, /\d:\d\d/);
    assert.equal(await anaPage.$eval('#message-input', (b) => b.textContent), '');

    await beaPage.waitForSelector(`#${confirmed.id}.received`);
    assert.equal(await beaPage.$eval(`#${confirmed.id} .message-text`, (p) => p.textContent), 'hola Bea <b>');

    for (const page of [anaPage, beaPage]) {
      await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('chat_cache_')).forEach((k) => localStorage.removeItem(k)));
      await page.reload();
      await loaded(page, 1);
      assert.equal(await page.$eval(`#${confirmed.id} .message-text`, (p) => p.textContent), 'hola Bea <b>');
    }
    const cached = JSON.parse(await storageItem(beaPage, `chat_cache_${bea.userId}_${ana.userId}`));
    assert.equal(cached.at(-1).content, 'hola Bea <b>');
    assert.equal(cached.at(-1).is_read, true);
    await anaPage.context().close();
    await beaPage.context().close();
  });

  test('150 cached records show at once, then the fresh page replaces them and the cache keeps what it showed', async () => {
    const { ana, cai } = users;
    const real = [];
    for (const text of ['uno', 'dos', 'tres']) real.push(await send(cai, room(ana, cai), text));
    const stale = Array.from({ length: 150 }, (_, i) => ({
      message_id: 900000 + i, sender_id: cai.userId, username: 'Cai', content: `viejo ${i}`, created_at: new Date(Date.now() - (150 - i) * 60000).toISOString(), is_read: true,
    }));
    const page = await env.newPage({ initScript: `localStorage.setItem('authToken', ${JSON.stringify(ana.token)});` });
    await env.seedStorage(page, { [`chat_cache_${ana.userId}_${cai.userId}`]: JSON.stringify(stale) });
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route(/\/app\/api\/chat\/history\//, async (route) => { await held; await route.continue(); });
    await page.goto(env.url(`chat.html?userId=${cai.userId}`));
    await page.waitForFunction(() => document.querySelectorAll('#messages-container .message-bubble').length === 150);
    const atBottom = await page.$eval('#messages-container', (c) => c.scrollHeight - c.scrollTop - c.clientHeight < 5);
    assert.equal(atBottom, true, 'the cached list opens at its end');
    release();
    await loaded(page, 1);
    assert.deepEqual(await bubbleTexts(page), ['uno', 'dos', 'tres']);
    const cache = JSON.parse(await storageItem(page, `chat_cache_${ana.userId}_${cai.userId}`));
    assert.deepEqual(cache.map((r) => r.message_id), real.map((r) => r.message_id));
    assert.ok(cache.every((r) => r.is_read === true));
    await page.context().close();
  });

  test('a group message from the partner never shows on the direct page', async () => {
    const { ana, bea, cai } = users;
    const group = await createGroup(server, bea, { name: 'Filtro', members: [ana, cai] });
    assert.equal(group.status, 200);
    const page = await openChat(ana, `userId=${bea.userId}`);
    await send(bea, `group_${group.body.groupId}`, 'solo para el grupo');
    await send(bea, room(ana, bea), 'directo tras el grupo');
    await waitForText(page, '.message-bubble.received:last-child .message-text', 'directo tras el grupo');
    assert.ok(!(await bubbleTexts(page)).includes('solo para el grupo'));
    await page.context().close();
  });
});

describe('paging and scrolling', { skip }, () => {
  let ana;
  let eva;
  before(async () => {
    if (skip) return;
    ana = users.ana;
    eva = await server.registerUser({ username: 'Eva' });
    await befriend(server, ana, eva);
    const name = room(ana, eva);
    for (let i = 0; i < 250; i++) await send(i % 3 ? eva : ana, name, `mensaje ${i}`);
    // Spread the messages over five days, oldest first, so that pages meet day boundaries.
    const day = 86_400_000;
    const start = Date.now() - 6 * day;
    await sql(server, `UPDATE chat_messages SET created_at = ${start} + (id - (SELECT MIN(id) FROM chat_messages WHERE conversation = '${name}')) * ${Math.floor((5 * day) / 250)} WHERE conversation = '${name}'`);
  });

  test('older pages keep the view in place and draw one separator per day', async () => {
    const page = await openChat(ana, `userId=${eva.userId}`, { size: { width: 1000, height: 700 } });
    assert.equal(await page.$$eval('.message-bubble', (b) => b.length), 100);
    // Hold each older page until the view is measured, then let it through.
    let held = null;
    await page.route(/\/app\/api\/chat\/history\/.*offset=[1-9]/, (route) => { held = route; });
    const olderPage = async (expected) => {
      const anchorId = await page.$eval('.message-bubble', (b) => b.id);
      await page.hover('#messages-container');
      for (let tries = 0; !held; tries++) {
        assert.ok(tries < 200, 'scrolling up never asked for an older page');
        // at the very top a wheel up moves nothing: step down first so the next one is a scroll
        if (await page.$eval('#messages-container', (c) => c.scrollTop === 0)) await page.mouse.wheel(0, 300);
        await page.mouse.wheel(0, -2000);
        await page.waitForTimeout(50);
      }
      const before = await page.$eval(`#${anchorId}`, (b) => b.getBoundingClientRect().top);
      const route = held;
      held = null;
      await route.continue();
      await page.waitForFunction((n) => document.querySelectorAll('.message-bubble').length === n, expected);
      const after = await page.$eval(`#${anchorId}`, (b) => b.getBoundingClientRect().top);
      assert.ok(Math.abs(after - before) <= 2, `the first bubble moved from ${before} to ${after}`);
    };
    await olderPage(200);
    await olderPage(250);
    const days = await page.$$eval('.date-separator', (s) => s.map((e) => e.dataset.day));
    assert.equal(new Set(days).size, days.length, `repeated days: ${days}`);
    assert.ok(days.length >= 5, `days: ${days}`);
    const order = await page.$$eval('.message-bubble .message-text', (els) => els.map((e) => Number(e.textContent.split(' ')[1])));
    assert.deepEqual(order, Array.from({ length: 250 }, (_, i) => i));
    await page.context().close();
  });

  test('a message arriving while the reader is scrolled up raises the unread count and leaves the view', async () => {
    const page = await openChat(ana, `userId=${eva.userId}`);
    await page.$eval('#messages-container', (c) => { c.scrollTop = c.scrollHeight / 2; c.dispatchEvent(new Event('scroll')); });
    await page.waitForFunction(() => !window.chatController.state.isManualScrolling);
    const top = await page.$eval('#messages-container', (c) => c.scrollTop);
    await send(eva, room(ana, eva), 'mientras leías');
    await waitForText(page, '#jump-badge', '1');
    await page.waitForFunction(() => [...document.querySelectorAll('.message-text')].some((p) => p.textContent === 'mientras leías'));
    assert.equal(await page.$eval('#messages-container', (c) => c.scrollTop), top);
    assert.equal(await page.$eval('#jump-bottom', (b) => b.hidden), false);
    await page.click('#jump-bottom');
    await page.waitForFunction(() => document.getElementById('jump-badge').hidden);
    await page.context().close();
  });
});

describe('media and deletion', { skip }, () => {
  const files = (n) => Array.from({ length: n }, (_, i) => ({ name: `foto${i}.png`, mimeType: 'image/png', buffer: PNG }));

  test('an album of three photos reaches the open partner sharp; a later reader fetches the temporary copy', async () => {
    const { ana, bea } = users;
    const anaPage = await openChat(ana, `userId=${bea.userId}`);
    const beaPage = await openChat(bea, `userId=${ana.userId}`);
    await anaPage.setInputFiles('#media-input', files(3));
    await anaPage.waitForSelector('.message-bubble.sent.is-media:not(.pending):not(.is-failed)');
    const id = await anaPage.$eval('.message-bubble.sent.is-media:not(.pending):not(.is-failed)', (b) => b.id);
    assert.equal(await anaPage.$$eval(`#${id} .media-cell.is-sharp`, (c) => c.length), 3);
    await beaPage.waitForFunction((bid) => document.querySelectorAll(`#${bid} .media-cell.is-sharp`).length === 3, id);
    assert.equal(await beaPage.$(`#${id} .media-download`), null);
    const content = await beaPage.$eval(`#${id}`, (b) => JSON.parse(b.dataset.raw).content);
    assert.match(content, /^\[MEDIA_GRID:media-\d+-\d+_P_IMAGE_P_data:image\/jpeg;base64,/);

    // Bea again, on another device that never received the files.
    const laterPage = await openChat(bea, `userId=${ana.userId}`);
    await laterPage.waitForSelector(`#${id} .media-download`);
    await laterPage.click(`#${id} .media-download`);
    await laterPage.waitForFunction((bid) => document.querySelectorAll(`#${bid} .media-cell.is-sharp`).length === 3, id);
    for (const p of [anaPage, beaPage, laterPage]) await p.context().close();
  });

  test("a file whose temporary copy is gone is relayed from the sender's open page", async () => {
    const { ana, cai } = users;
    const anaPage = await openChat(ana, `userId=${cai.userId}`);
    await anaPage.setInputFiles('#media-input', files(1));
    await anaPage.waitForSelector('.message-bubble.sent.is-media:not(.pending):not(.is-failed)');
    const id = await anaPage.$eval('.message-bubble.sent.is-media:not(.pending):not(.is-failed)', (b) => b.id);
    const sentContent = await anaPage.$eval(`#${id}`, (b) => JSON.parse(b.dataset.raw).content);
    assert.match(sentContent, /^\[MEDIA_GRID:media-\d+-\d+_P_IMAGE_P_data:image\/jpeg;base64,[^_]*_P_\d+\]$/, 'one photo is a one-item album');
    const [mediaId] = /media-\d+-\d+/.exec(sentContent);
    const tempDir = path.join(server.dataDir, 'chat_temp');
    for (const file of await readdir(tempDir)) if (file.startsWith(mediaId)) await rm(path.join(tempDir, file));
    const caiPage = await openChat(cai, `userId=${ana.userId}`);
    await caiPage.waitForSelector(`#${id} .media-single .media-download`);
    const missing = await caiPage.evaluate((m) => fetch(`/app/uploads/chat_temp/${m}.jpg`, { headers: { Authorization: `Bearer ${localStorage.getItem('authToken')}` } }).then((r) => r.status), mediaId);
    assert.equal(missing, 404);
    await caiPage.click(`#${id} .media-download`);
    await caiPage.waitForSelector(`#${id} .media-single.is-sharp img.media-content`);
    for (const p of [anaPage, caiPage]) await p.context().close();
  });

  test('deleting a message removes it on both sides', async () => {
    const { ana, bea } = users;
    const anaPage = await openChat(ana, `userId=${bea.userId}`);
    const beaPage = await openChat(bea, `userId=${ana.userId}`);
    await anaPage.click('#message-input');
    await anaPage.keyboard.type('bórrame');
    await anaPage.keyboard.press('Enter');
    const id = await anaPage.waitForFunction(() => [...document.querySelectorAll('.message-bubble.sent:not(.pending)')]
      .find((b) => b.querySelector('.message-text')?.textContent === 'bórrame')?.id).then((h) => h.jsonValue());
    const messageId = Number(id.slice(4));
    await beaPage.waitForSelector(`#${id}`);
    const done = anaPage.evaluate((m) => window.chatController.deleteMessage(m), messageId);
    await anaPage.waitForSelector('#delete-dialog:not([hidden])');
    await waitForText(anaPage, '#delete-title', 'Confirmar Eliminación');
    await anaPage.click('#delete-dialog [data-action="confirm"]');
    assert.equal(await done, true);
    for (const p of [anaPage, beaPage]) await p.waitForSelector(`#${id}`, { state: 'detached' });
    const history = await server.api(`/api/chat/history/${ana.userId}?limit=100&offset=0`, { token: bea.token });
    assert.ok(!history.body.messages.some((m) => m.message_id === messageId));
    const cache = JSON.parse(await storageItem(anaPage, `chat_cache_${ana.userId}_${bea.userId}`));
    assert.ok(!cache.some((r) => r.message_id === messageId), 'a deleted message leaves the cache');
    for (const p of [anaPage, beaPage]) await p.context().close();
  });
});

describe('groups', { skip }, () => {
  let group;
  before(async () => {
    if (skip) return;
    const { ana, bea, cai } = users;
    group = (await createGroup(server, ana, { name: 'Los Cracks', members: [bea, cai] })).body.groupId;
    await send(ana, `group_${group}`, 'bienvenidos');
  });

  test('a removed member sees the red banner and a read-only input', async () => {
    const { cai } = users;
    await sql(server, `UPDATE chat_group_members SET status = 'kicked', left_at = ${Date.now()} WHERE group_id = ${group} AND user_id = ${cai.userId}`);
    const page = await openChat(cai, `groupId=${group}`);
    await waitForText(page, '#chat-banner', '🚫 Has abandonado o has sido expulsado');
    const input = await page.$eval('#message-input', (b) => ({ editable: b.isContentEditable, placeholder: b.dataset.placeholder }));
    assert.deepEqual(input, { editable: false, placeholder: 'Solo lectura: Ya no eres miembro.' });
    assert.equal(await page.$eval('#mic-button', (b) => b.hidden), true);
    assert.equal(await page.$eval('#camera-button', (b) => b.hidden), true);
    await page.context().close();
  });

  test('an invitation link shows the join dialog and joining reloads the history', async () => {
    const { dan } = users;
    const [{ invite_hash: hash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${group}`);
    const page = await openChat(dan, `groupId=${group}&hash=${hash}`);
    await page.waitForSelector('#join-dialog:not([hidden])');
    assert.equal(await page.$eval('#join-name', (e) => e.textContent), 'Los Cracks');
    assert.match(await page.$eval('#join-count', (e) => e.textContent), /^\d+ miembros activos$/);
    assert.equal(await page.$eval('#chat-page', (p) => p.classList.contains('is-invited')), true);
    await page.click('#join-button');
    await loaded(page, 3);
    assert.equal(await page.$eval('#join-dialog', (d) => d.hidden), true);
    assert.equal(await page.$eval('#chat-page', (p) => p.classList.contains('is-invited')), false);
    assert.ok((await bubbleTexts(page)).includes('bienvenidos'));
    assert.equal(await page.$eval('#message-input', (b) => b.isContentEditable), true);
    await page.context().close();
  });
});

describe('screenshots', { skip }, () => {
  test('a busy direct and a busy group conversation', async () => {
    const { ana, bea, cai } = users;
    const direct = room(ana, bea);
    const song = JSON.stringify({ id: '1', title: 'Noche de ranked', author: 'Los Respawn', thumb: '', preview_url: '' });
    const lines = [
      [bea, '¿Jugamos esta noche? 🎮'], [bea, 'tengo el nuevo mapa desbloqueado'], [ana, '¡Claro! a las 22h'],
      [ana, '😂'], [bea, `[MUSIC_V1]${song}`], [bea, '[AUDIO_V1:audio-1_P_0:14_P_48000]'],
      [ana, 'perfecto, llevo el micro', { parent_message_id: null }],
      [bea, 'gg de antes, bien jugado 🔥\nla última ronda fue épica', { bubble_theme: { received_bg: '#0f766e', sent_bg: '#0ea5e9', radius: '20px', particles: { count: 4, content: '✨' } } }],
    ];
    for (const [who, text, extra] of lines) await send(who, direct, text, extra);
    const page = await openChat(ana, `userId=${bea.userId}`, { size: { width: 1100, height: 760 } });
    const albums = await page.$$eval('.message-bubble.is-media', (b) => b.length);
    await page.setInputFiles('#media-input', Array.from({ length: 3 }, (_, i) => ({ name: `f${i}.png`, mimeType: 'image/png', buffer: PNG })));
    await page.waitForFunction((n) => document.querySelectorAll('.message-bubble.is-media:not(.pending)').length === n + 1, albums);
    await page.evaluate(() => {
      const last = [...document.querySelectorAll('.message-bubble.received')].at(-1);
      const record = JSON.parse(last.dataset.raw);
      window.chatController.enterReplyMode(record.message_id, record.username, record.content, null, false, false, null, record.sender_id, null);
    });
    await page.waitForSelector('#reply-bar:not([hidden])');
    const themed = await page.$eval('.message-bubble.has-theme.is-received', (b) => ({ bg: getComputedStyle(b).backgroundColor, particles: b.querySelectorAll('.bubble-particle').length }));
    assert.deepEqual(themed, { bg: 'rgb(15, 118, 110)', particles: 4 });
    await env.screenshot(page, 'chat-direct-busy');
    await page.context().close();

    const groupId = (await createGroup(server, ana, { name: 'Escuadrón Nocturno', members: [bea, cai] })).body.groupId;
    const groupRoom = `group_${groupId}`;
    const chatter = [
      [ana, '¡Grupo listo! 👑'], [bea, 'buenas a todos'], [bea, '¿quién se apunta hoy?'], [cai, `[M:${ana.userId}:${ana.username}] yo me apunto`],
      [cai, 'llevo el café ☕ y la suerte 🍀'], [ana, '[M:all:Todos] partida a las 22h'], [bea, 'dale 🔥🔥'],
    ];
    for (const [who, text] of chatter) await send(who, groupRoom, text);
    const gpage = await openChat(bea, `groupId=${groupId}`, { size: { width: 1100, height: 760 } });
    await env.screenshot(gpage, 'chat-group-busy');
    const texts = await bubbleTexts(gpage);
    assert.ok(texts.includes('buenas a todos'));
    assert.ok(await gpage.$('.message-bubble.received .author-label'));
    await gpage.context().close();
  });
});
