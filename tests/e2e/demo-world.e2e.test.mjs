// The demo world in Chromium: signed in with the credentials `admin seed-demo` prints, the home page
// lists the friends and rings the bell, the chat list shows the chats with their counters, and the
// conversations draw the group notice, the mention, the quoted answer and the reactions.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { seedDemo, newDataFolder } from '../server/features/demo-fixture.mjs';
import { historyLoaded } from './helpers/chat.mjs';

const skip = missingRequirement();

describe('demo world in the pages', { skip }, () => {
  let env, dataDir, demo, token;
  before(async () => {
    dataDir = await newDataFolder();
    const seeded = await seedDemo(dataDir);
    assert.equal(seeded.code, 0, seeded.stderr);
    demo = seeded.json;
    env = await startBrowserEnv({ dataDir });
    const login = await env.server.api('/api/auth/login', { body: { email: demo.email, password: demo.password } });
    assert.equal(login.status, 200, login.text);
    token = login.body.token;
  });
  after(async () => {
    await env?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  async function openAs(file, size) {
    const page = await env.newPage({ size });
    await env.seedStorage(page, { authToken: token });
    await page.goto(env.url(file));
    return page;
  }

  test('home shows the friends with their last activity and the unread notifications', async () => {
    const page = await openAs('home.html');
    await waitForText(page, '#home-greeting', `¡Hola, ${demo.username}!`);
    await page.waitForFunction((n) => document.querySelectorAll('#friends-list .friend-item').length === n, demo.friends.length);
    const names = await page.$$eval('#friends-list .friend-name', (nodes) => nodes.map((n) => n.textContent).sort());
    assert.deepEqual(names, [...demo.friends].sort());
    await page.waitForSelector('#notification-badge:not([hidden])');
    await env.screenshot(page, 'demo-home-1280x800');
    await page.click('#notification-bell-btn');
    await waitForText(page, '.notif-item .notif-text', /Marta_RPG|Valen|LunaGamer|NachoFPS/);
    await env.screenshot(page, 'demo-home-notifications');
  });

  test('the chat list shows the chats newest first with their counters and the group', async () => {
    const page = await openAs('chat_list.html', { width: 720, height: 900 });
    await page.waitForFunction(() => document.querySelectorAll('#chat-list > .chat-row').length === 5);
    const rows = await page.$$eval('#chat-list > .chat-row', (list) => list.map((row) => {
      const part = (name) => row.querySelector(`[data-part="${name}"]`);
      const unread = part('unread');
      return [part('name').textContent.trim(), unread && !unread.hidden ? unread.textContent.trim() : ''];
    }));
    assert.deepEqual(rows, [['NachoFPS', '1'], ['LunaGamer', '2'], ['Los Cracks', '3'], ['Sofi_Plays', ''], ['Kairo', '']]);
    await env.screenshot(page, 'demo-chat-list');
  });

  test('the conversations draw the notice, the mention, a quoted answer and the reactions', async () => {
    const size = { width: 900, height: 760 };
    const group = await openAs(`chat.html?groupId=${demo.groupId}`, size);
    await historyLoaded(group);
    await group.waitForSelector(`.mention-chip[data-user-id="${demo.userId}"]`);
    assert.match(await group.textContent('#messages-container'), /¡Grupo creado!/);
    assert.equal(await group.locator('.replied-snippet').count(), 1);
    assert.equal(await group.locator('.message-reactions').count(), 1);
    await env.screenshot(group, 'demo-group-chat');

    const friends = (await env.server.api('/api/user/friends', { token })).body.friends;
    const lunaId = friends.find((f) => f.username === 'LunaGamer').id;
    const direct = await openAs(`chat.html?userId=${lunaId}`, size);
    await historyLoaded(direct);
    await direct.waitForSelector('.replied-snippet');
    assert.equal(await direct.locator('.message-reactions').count(), 1);
    await env.screenshot(direct, 'demo-direct-chat');
  });
});
