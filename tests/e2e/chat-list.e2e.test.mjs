// The chat list in Chromium against the real server: live moves with counters and previews, the
// typing line, a new partner's row after a reload, search without results and back, group
// creation through the dialog (with a cropped photo), and the messages of the list in a frame.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { createGroup, sql } from '../server/features/chat-fixture.mjs';
import { registerFriends, sendConfirmed, room, disconnectAll } from './helpers/chat.mjs';

const skip = missingRequirement();
const NARROW = { width: 720, height: 900 };
// A 96×64 colourful PNG drawn by the page itself, for the group photo.
async function picture(page) {
  const url = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 96;
    canvas.height = 64;
    const g = canvas.getContext('2d');
    const fill = g.createLinearGradient(0, 0, 96, 64);
    fill.addColorStop(0, '#ff6b6b');
    fill.addColorStop(1, '#4d7cff');
    g.fillStyle = fill;
    g.fillRect(0, 0, 96, 64);
    return canvas.toDataURL('image/png');
  });
  return Buffer.from(url.split(',')[1], 'base64');
}

let env;
let server;
const users = {};
let groupId;

async function socketOf(user) {
  user.socket ??= await server.connectSocket({ token: user.token, type: 'embed-chat.html' });
  return user.socket;
}

// Sends like a conversation page; resolves with the confirmed record. `to` is a user or {groupId}.
function say(from, to, content) {
  if (to.groupId) return sendConfirmed(server, from, `group_${to.groupId}`, content, { group_id: to.groupId }, 'embed-chat.html');
  return sendConfirmed(server, from, room(from, to), content, { receiver_id: to.userId }, 'embed-chat.html');
}

// The list page of `user`, once its first page is drawn and its connection is up.
async function openList(user, { query = '', size = NARROW } = {}) {
  const page = await env.newPage({ size, initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});` });
  await page.goto(env.url(`chat_list.html${query}`));
  await listLoaded(page, 1);
  return page;
}

function listLoaded(page, count) {
  return page.waitForFunction((n) => Number(document.getElementById('chat-list')?.dataset.loads || 0) >= n && window.socket?.connected, count);
}

const rowIds = (page) => page.$$eval('#chat-list > .chat-row', (rows) => rows.map((r) => r.id));
const rowText = (page, id, part) => page.$eval(`#${id} [data-part="${part}"]`, (n) => (n.hidden ? null : n.textContent));

before(async () => {
  if (skip) return;
  env = await startBrowserEnv({ viewport: NARROW });
  server = env.server;
  Object.assign(users, await registerFriends(server, ['ana', 'bea', 'cai', 'dan'], [['ana', 'bea'], ['ana', 'cai'], ['ana', 'dan']]));
  const { ana, bea, cai } = users;
  await say(bea, ana, 'hola Ana');
  const made = await createGroup(server, ana, { name: 'Los Cracks', members: [bea, cai] });
  assert.equal(made.body?.success, true, JSON.stringify(made.body));
  groupId = made.body.groupId;
});

after(async () => {
  disconnectAll(users);
  await env?.stop();
});

describe('chat list', { skip }, () => {
  test('a message from a partner moves the row to the top with the counter and preview, live', async () => {
    const { ana, bea } = users;
    const page = await openList(ana);
    const beaRow = `convo-user-${bea.userId}`;
    assert.deepEqual(await rowIds(page), [`convo-group-${groupId}`, beaRow]);
    assert.equal(await rowText(page, `convo-group-${groupId}`, 'prefix'), null, 'the creation notice has no author prefix');
    await say(bea, ana, 'qué tal   <b>todo</b>');
    await page.waitForFunction((id) => document.querySelector('#chat-list > .chat-row')?.id === id, beaRow);
    assert.equal(await rowText(page, beaRow, 'unread'), '2');
    assert.equal(await rowText(page, beaRow, 'snippet'), 'qué tal <b>todo</b>');
    assert.equal(await rowText(page, beaRow, 'time'), 'Ahora');
    assert.equal(await page.$eval(`#${beaRow}`, (r) => r.classList.contains('unread')), true);
    assert.equal(await page.$$eval(`#${beaRow} b`, (b) => b.length), 0);
    await env.screenshot(page, 'chat-list-live');
    await page.context().close();
  });

  test('typing by the partner shows "Escribiendo..." in the row and clears', async () => {
    const { ana, bea } = users;
    const page = await openList(ana);
    const beaRow = `convo-user-${bea.userId}`;
    const before = await rowText(page, beaRow, 'snippet');
    const typing = (isTyping) => bea.socket.emitWithAck('typing_status', { roomName: room(ana, bea), userId: bea.userId, receiverId: ana.userId, group_id: null, isTyping });
    await typing(true);
    await waitForText(page, `#${beaRow} [data-part="snippet"]`, 'Escribiendo...');
    assert.equal(await page.$eval(`#${beaRow}`, (r) => r.classList.contains('is-typing-active')), true);
    await env.screenshot(page, 'chat-list-typing');
    await typing(false);
    await waitForText(page, `#${beaRow} [data-part="snippet"]`, before);
    await page.context().close();
  });

  test('a message from a partner without a row reloads the list and the row appears on top', async () => {
    const { ana, cai } = users;
    const page = await openList(ana);
    const caiRow = `convo-user-${cai.userId}`;
    assert.equal((await rowIds(page)).includes(caiRow), false);
    await say(cai, ana, 'primera vez');
    await page.waitForFunction((id) => document.querySelector('#chat-list > .chat-row')?.id === id, caiRow);
    assert.equal(await rowText(page, caiRow, 'snippet'), 'primera vez');
    assert.equal(await rowText(page, caiRow, 'unread'), '1');
    await page.context().close();
  });

  test('a search without results says so, and clearing it restores the list from the first page', async () => {
    const page = await openList(users.ana);
    const rows = await rowIds(page);
    const loads = Number(await page.$eval('#chat-list', (l) => l.dataset.loads));
    await page.fill('#chat-search', 'zzzz-nada');
    await waitForText(page, '#chat-list-state', 'No se encontraron resultados.');
    assert.deepEqual(await rowIds(page), []);
    await env.screenshot(page, 'chat-list-no-results');
    await page.fill('#chat-search', 'Cracks');
    await page.waitForFunction(() => document.querySelectorAll('#chat-list > .chat-row').length === 1);
    assert.deepEqual(await rowIds(page), [`convo-group-${groupId}`]);
    await page.fill('#chat-search', '');
    await listLoaded(page, loads + 1);
    await page.waitForFunction((n) => document.querySelectorAll('#chat-list > .chat-row').length === n, rows.length);
    assert.deepEqual(await rowIds(page), rows);
    assert.equal(await page.$eval('#chat-list-state', (s) => s.hidden), true);
    await page.context().close();
  });

  test('group creation through the dialog, with a cropped photo, lands on the new group', async () => {
    const { ana, bea, dan } = users;
    const page = await openList(ana);
    await page.click('#new-group-btn');
    await page.waitForSelector(`.group-member-check[value="${bea.userId}"]`);
    assert.equal(await page.textContent('#group-next'), 'Siguiente (0)');
    assert.equal(await page.$eval('#group-next', (b) => b.disabled), true);
    await page.check(`.group-member-check[value="${bea.userId}"]`);
    await page.check(`.group-member-check[value="${dan.userId}"]`);
    assert.equal(await page.textContent('#group-next'), 'Siguiente (2)');
    await env.screenshot(page, 'chat-list-group-members');
    await page.click('#group-next');
    await page.click('#group-create');
    await waitForText(page, '.app-dialog-message', 'El grupo necesita un nombre');
    await page.click('.app-dialog-ok');
    await page.setInputFiles('#group-photo-input', { name: 'foto.png', mimeType: 'image/png', buffer: await picture(page) });
    await page.waitForSelector('#group-cropper:not([hidden]) .cropper-container');
    await env.screenshot(page, 'chat-list-group-crop');
    await page.click('#group-crop-apply');
    await page.waitForSelector('#group-photo-preview:not([hidden])');
    await page.fill('#group-name', 'Equipo Nuevo');
    await page.fill('#group-description', 'para jugar');
    await env.screenshot(page, 'chat-list-group-details');
    await page.click('#group-create');
    await page.waitForURL(/chat\.html\?groupId=\d+$/);
    const id = new URL(page.url()).searchParams.get('groupId');
    const info = await server.api(`/api/chat/groups/info/${id}`, { token: ana.token });
    assert.deepEqual([info.body.group.name, info.body.group.description], ['Equipo Nuevo', 'para jugar']);
    assert.match(info.body.group.photo_url, /\/uploads\//);
    const members = await sql(server, `SELECT user_id FROM chat_group_members WHERE group_id = ${Number(id)} ORDER BY user_id`);
    assert.deepEqual(members.map((m) => String(m.user_id)), [ana, bea, dan].map((u) => String(u.userId)).sort((a, b) => a - b));
    await page.context().close();
  });

  test('inside a frame a click asks the parent to open the chat, and the parent can reload the list', async () => {
    const { ana, bea } = users;
    const page = await env.newPage({ size: { width: 1280, height: 800 }, initScript: `localStorage.setItem('authToken', ${JSON.stringify(ana.token)});` });
    await page.route('**/list-host.html', (route) => route.fulfill({
      contentType: 'text/html',
      body: '<!DOCTYPE html><body style="margin:0"><iframe id="f" src="chat_list.html?embed=1" style="width:400px;height:780px;border:0"></iframe>'
        + '<script>window.got=[];addEventListener("message",(e)=>window.got.push({origin:e.origin,data:e.data}));</script></body>',
    }));
    await page.goto(env.url('list-host.html'));
    const frame = page.frameLocator('#f');
    const inner = () => page.frames().find((f) => f.url().includes('chat_list.html'));
    await page.waitForFunction(() => Number(document.getElementById('f').contentDocument?.getElementById('chat-list')?.dataset.loads || 0) >= 1);
    assert.equal(await inner().evaluate(() => document.documentElement.classList.contains('embedded')), true);
    const lastId = await inner().$eval(`#convo-user-${bea.userId}`, (r) => r.dataset.lastMessageId);
    await frame.locator(`#convo-user-${bea.userId}`).click();
    await page.waitForFunction(() => window.got.length > 0);
    const [got] = await page.evaluate(() => window.got);
    assert.deepEqual(got, { origin: server.origin, data: { type: 'chat:open', payload: { id: String(bea.userId), type: 'user', scrollTo: Number(lastId) } } });
    assert.match(inner().url(), /chat_list\.html\?embed=1$/, 'the frame stays on the list');
    await env.screenshot(page, 'chat-list-embedded');
    await page.evaluate(() => document.getElementById('f').contentWindow.postMessage({ type: 'list:reload' }, location.origin));
    await page.waitForFunction(() => Number(document.getElementById('f').contentDocument.getElementById('chat-list').dataset.loads) >= 2);
    await page.context().close();
  });

  test('a busy list: voice preview, read mark, mention badge, mute mark and a group typing line', async () => {
    const { ana, bea, cai, dan } = users;
    await say(dan, ana, '[AUDIO_V1:audio-9_P_0:12_P_2048]');
    const mine = await say(ana, dan, 'nos vemos luego');
    const read = await dan.socket.emitWithAck('mark_message_read', { messageId: Number(mine.message_id), roomName: room(ana, dan), readerId: dan.userId, group_id: null });
    assert.equal(read?.success, true);
    await say(cai, { groupId }, '[M:all:Todos] partida a las 10');
    // A picture of the origin stands in for a shop frame (the list passes it on as the avatar's frame).
    await sql(server, `UPDATE users SET equipped_frame = '${server.origin}/assets/images/logo.svg' WHERE id = ${Number(dan.userId)}`);
    const muted = await server.api('/api/chat/mute', { token: ana.token, body: { targetId: bea.userId, type: 'private', duration: '8h' } });
    assert.equal(muted.body?.success, true, muted.text);
    const page = await openList(ana);
    const groupRow = `convo-group-${groupId}`;
    const danRow = `convo-user-${dan.userId}`;
    assert.equal(await rowText(page, groupRow, 'mention'), '@');
    assert.equal(await rowText(page, groupRow, 'prefix'), 'Cai: ');
    assert.equal(await rowText(page, groupRow, 'snippet'), '@Todos partida a las 10');
    assert.equal(await page.$eval(`#${danRow}`, (r) => r.classList.contains('is-seen')), true);
    assert.equal(await page.$$eval(`#${danRow} .read-marks img`, (i) => i.length), 1);
    assert.deepEqual([await rowText(page, danRow, 'prefix'), await rowText(page, danRow, 'snippet')], ['Tú: ', 'nos vemos luego']);
    assert.equal(await page.$eval(`#convo-user-${bea.userId} [data-part="muted"]`, (m) => m.hidden), false);
    await page.waitForSelector(`#${danRow} .avatar-frame-wrap img.avatar-frame`);
    await cai.socket.emitWithAck('typing_status', { roomName: `group_${groupId}`, userId: cai.userId, receiverId: null, group_id: groupId, isTyping: true });
    await waitForText(page, `#${groupRow} [data-part="snippet"]`, 'Cai está escribiendo...');
    await env.screenshot(page, 'chat-list-busy');
    await page.context().close();
  });

  test('scrolling to the end loads the next page by cursor, without repeats', async () => {
    const eli = await server.registerUser({ username: 'Eli' });
    const made = [];
    for (let i = 0; i < 26; i += 1) {
      const res = await createGroup(server, eli, { name: `Sala ${String(i).padStart(2, '0')}` });
      assert.equal(res.body?.success, true, JSON.stringify(res.body));
      made.push(String(res.body.groupId));
    }
    const page = await openList(eli, { size: { width: 720, height: 700 } });
    assert.equal((await rowIds(page)).length, 20);
    await page.$eval('#chat-list-scroll', (s) => { s.scrollTop = s.scrollHeight; });
    await page.waitForFunction(() => document.querySelectorAll('#chat-list > .chat-row').length === 26);
    const ids = await rowIds(page);
    assert.deepEqual([...ids].sort(), made.map((id) => `convo-group-${id}`).sort());
    assert.equal(ids[0], `convo-group-${made.at(-1)}`, 'newest first');
    await page.context().close();
  });

  test('reactions show live in the row of the other person, whoever reacts', async () => {
    const { ana, bea } = users;
    await socketOf(ana);
    const mine = await say(ana, bea, 'te espero');
    const theirs = await say(bea, ana, 'voy');
    const page = await openList(ana);
    const beaRow = `convo-user-${bea.userId}`;
    const react = async (user, message, emoji) => {
      const res = await server.api(`/api/chat/messages/${message.message_id}/react`, { token: user.token, body: { emoji } });
      assert.equal(res.body?.success, true, res.text);
      await user.socket.emitWithAck('send_reaction', { roomId: room(ana, bea), messageId: message.message_id, emoji });
    };
    await react(bea, mine, '❤️');
    await waitForText(page, `#${beaRow} [data-part="snippet"]`, 'Reaccionó ❤️ a: "te espero"');
    assert.equal(await rowText(page, beaRow, 'prefix'), null);
    await react(ana, theirs, '🔥');
    await waitForText(page, `#${beaRow} [data-part="snippet"]`, 'Reaccionó 🔥 a: "voy"');
    assert.equal((await rowIds(page))[0], beaRow);
    await page.context().close();
  });
});
