// The chat master page in Chromium against the real server: three columns on a wide window with
// frames created only when a conversation is opened from the real list, the frame messages that
// clear columns and reload the list, messages that do not come from its own frames ignored, and
// the list alone on a narrow window.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { startBrowserEnv, missingRequirement, waitForText, SHARED_DIR } from './helpers/browser.mjs';
import { createGroup } from '../server/features/chat-fixture.mjs';
import { registerFriends, sendConfirmed, room, disconnectAll } from './helpers/chat.mjs';

const skip = missingRequirement();
const WIDE = { width: 1280, height: 800 };

let env;
let server;
const users = {};
let groupId;

const say = (from, to, content) => sendConfirmed(server, from, room(from, to), content, { receiver_id: to.userId }, 'embed-chat.html');

// The master page of `user` at `size`, once the list frame has drawn its first page.
async function openMaster(user, size = WIDE) {
  const page = await env.newPage({ size, initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});` });
  // Until the group information page exists, a stand-in of the same origin fills its frame.
  if (!existsSync(path.join(SHARED_DIR, 'group_info.html'))) {
    await page.route(/\/group_info\.html/, (route) => route.fulfill({
      contentType: 'text/html',
      body: '<!DOCTYPE html><html class="embedded"><head><script src="js/boot/theme.js"></script><link rel="stylesheet" href="css/global.css"><link rel="stylesheet" href="css/themes.css"></head>'
        + '<body style="margin:0;padding:24px;background:var(--color-surface);color:var(--color-text-secondary);font:14px system-ui">Info del chat</body></html>',
    }));
  }
  page.conversationRequests = 0;
  page.on('request', (req) => { if (req.url().includes('/api/chat/conversations')) page.conversationRequests += 1; });
  await page.goto(env.url('chat_master.html'));
  await page.waitForFunction(() => {
    const list = document.querySelector('#master-list iframe')?.contentDocument;
    return Number(list?.getElementById('chat-list')?.dataset.loads || 0) >= 1;
  });
  return page;
}

const frameSrcs = (page) => page.evaluate(() => ({
  chat: document.querySelector('#master-chat iframe')?.getAttribute('src') ?? null,
  info: document.querySelector('#master-info iframe')?.getAttribute('src') ?? null,
}));

const listFrame = (page) => page.frameLocator('#master-list iframe');

before(async () => {
  if (skip) return;
  env = await startBrowserEnv({ viewport: WIDE });
  server = env.server;
  Object.assign(users, await registerFriends(server, ['ana', 'bea', 'cai'], [['ana', 'bea'], ['ana', 'cai']]));
  const { ana, bea, cai } = users;
  await say(bea, ana, 'hola Ana, ¿jugamos?');
  const made = await createGroup(server, ana, { name: 'Los Cracks', members: [bea, cai] });
  assert.equal(made.body?.success, true, JSON.stringify(made.body));
  groupId = made.body.groupId;
});

after(async () => {
  disconnectAll(users);
  await env?.stop();
});

describe('chat master page', { skip }, () => {
  test('at 1280 px: list, conversation and information side by side; opening from the list fills the middle', async () => {
    const { ana, bea } = users;
    const page = await openMaster(ana);
    assert.deepEqual(await frameSrcs(page), { chat: null, info: null }, 'no conversation frame without a target');
    assert.equal(await waitForText(page, '#master-chat-placeholder', 'Selecciona un chat para empezar'), 'Selecciona un chat para empezar');
    assert.equal((await page.textContent('#master-info-placeholder')).trim(), 'Info del chat');
    const boxes = await page.$$eval('#master-list, #master-chat, #master-info', (cols) => cols.map((c) => c.getBoundingClientRect()).map((r) => ({ left: r.left, width: r.width, height: r.height })));
    assert.ok(boxes[0].left < boxes[1].left && boxes[1].left < boxes[2].left, JSON.stringify(boxes));
    assert.ok(boxes.every((b) => b.width >= 240 && b.height === 800), JSON.stringify(boxes));
    assert.ok(boxes[1].width > boxes[0].width && boxes[1].width > boxes[2].width, 'the conversation gets the most room');
    const chrome = await page.evaluate(() => ['top-bar', 'friends-sidebar', 'side-menu'].map((id) => {
      const node = document.getElementById(id);
      return node ? getComputedStyle(node).display !== 'none' : null;
    }));
    assert.deepEqual(chrome, [false, false, true], 'top bar and friends hidden, side menu kept');
    await env.screenshot(page, 'chat-master-empty');
    await page.click('#master-menu-btn');
    await page.waitForSelector('#side-menu.open');
    await page.click('#side-menu-overlay', { position: { x: 1200, y: 400 } });
    await page.waitForSelector('#side-menu:not(.open)');

    await listFrame(page).locator(`#convo-user-${bea.userId}`).click();
    await page.waitForFunction(() => {
      const doc = document.querySelector('#master-chat iframe')?.contentDocument;
      return [...(doc?.querySelectorAll('.message-text') || [])].some((p) => p.textContent === 'hola Ana, ¿jugamos?');
    });
    const direct = await frameSrcs(page);
    assert.match(direct.chat, new RegExp(`^chat\\.html\\?embed=1&userId=${bea.userId}&scrollTo=\\d+$`));
    assert.equal(direct.info, `group_info.html?embed=1&userId=${bea.userId}`);
    assert.equal(await page.isVisible('#master-chat-placeholder'), false);
    assert.equal(await page.$eval('#master-chat iframe', (f) => f.contentDocument.documentElement.classList.contains('embedded')), true);
    await env.screenshot(page, 'chat-master-direct');

    await listFrame(page).locator(`#convo-group-${groupId}`).click();
    await page.waitForFunction((id) => document.querySelector('#master-chat iframe')?.getAttribute('src').includes(`groupId=${id}`), groupId);
    await page.waitForFunction(() => Number(document.querySelector('#master-chat iframe')?.contentDocument?.getElementById('messages-container')?.dataset.loads || 0) >= 1);
    assert.equal(await page.$$eval('#master-chat iframe', (f) => f.length), 1, 'the old conversation frame is gone');
    assert.equal((await frameSrcs(page)).info, `group_info.html?embed=1&groupId=${groupId}`);
    await env.screenshot(page, 'chat-master-group');
    await page.context().close();
  });

  test('frame messages: the information panel closes, a deleted chat clears both and reloads the list', async () => {
    const { ana, bea } = users;
    const page = await openMaster(ana);
    await listFrame(page).locator(`#convo-user-${bea.userId}`).click();
    // Every frame has its page before one of them speaks.
    await page.waitForFunction(() => ['list', 'chat', 'info'].every((c) => {
      const doc = document.querySelector(`#master-${c} iframe`)?.contentDocument;
      return doc && doc.URL !== 'about:blank' && doc.readyState === 'complete';
    }));
    const post = (column, message) => frameOf(page, column).evaluate((m) => parent.postMessage(m, location.origin), message);

    await post('info', { type: 'info:close' });
    await page.waitForFunction(() => !document.querySelector('#master-info iframe') && !document.getElementById('master-info-placeholder').hidden);
    assert.ok((await frameSrcs(page)).chat, 'the conversation stays');

    let before = page.conversationRequests;
    await post('list', { type: 'list:refresh' });
    await waitForRequests(page, before + 1);

    before = page.conversationRequests;
    await post('chat', { type: 'chat:deleted' });
    await page.waitForFunction(() => !document.querySelector('#master-chat iframe') && !document.getElementById('master-chat-placeholder').hidden);
    await waitForRequests(page, before + 1);
    await page.context().close();
  });

  test('an information page that fails to load gives its column back to the placeholder', async () => {
    const { ana, bea } = users;
    const page = await openMaster(ana);
    await page.route(/\/group_info\.html/, (route) => route.fulfill({ status: 404, contentType: 'text/plain', body: 'Not Found' }));
    await listFrame(page).locator(`#convo-user-${bea.userId}`).click();
    await page.waitForFunction(() => document.querySelector('#master-chat iframe'));
    await page.waitForFunction(() => !document.querySelector('#master-info iframe') && !document.getElementById('master-info-placeholder').hidden);
    assert.match((await frameSrcs(page)).chat, /^chat\.html\?embed=1&userId=/);
    await page.context().close();
  });

  test('messages from another origin, from no frame of the page, or with bad payloads open nothing', async () => {
    const { ana, bea } = users;
    const page = await openMaster(ana);
    const foreign = 'http://elsewhere.test';
    await page.context().route(`${foreign}/**`, (route) => route.fulfill({
      contentType: 'text/html',
      body: `<script>parent.postMessage({ type: 'chat:open', payload: { id: '${bea.userId}', type: 'user', scrollTo: 0 } }, '*');</script>`,
    }));
    // The test's own listener runs after the page's, so once it has seen a message the page has too.
    await page.evaluate(() => {
      window.__seen = [];
      window.addEventListener('message', (e) => window.__seen.push(e.origin));
    });
    await page.evaluate((src) => {
      const frame = document.createElement('iframe');
      frame.src = src;
      document.body.append(frame);
    }, `${foreign}/post.html`);
    await page.waitForFunction((origin) => window.__seen.includes(origin), foreign);

    const cases = [
      { from: 'page', data: { type: 'chat:open', payload: { id: String(bea.userId), type: 'user', scrollTo: 0 } } },
      { from: 'list', data: { type: 'chat:open', payload: { id: '1 OR 1=1', type: 'user' } } },
      { from: 'list', data: { type: 'chat:open', payload: { id: String(bea.userId), type: 'admin' } } },
      { from: 'list', data: { type: 'chat:open', payload: { id: '../index.html?x=', type: 'group' } } },
    ];
    for (const c of cases) {
      const context = c.from === 'page' ? page : frameOf(page, 'list');
      await context.evaluate((data) => parent.postMessage(data, location.origin), c.data);
    }
    // A last message from the list: once the test has seen it, the page has handled all before it.
    await frameOf(page, 'list').evaluate(() => parent.postMessage({ type: 'done' }, location.origin));
    await page.waitForFunction(() => window.__seen.filter((o) => o === location.origin).length >= 5);
    assert.deepEqual(await frameSrcs(page), { chat: null, info: null });
    await page.context().close();
  });

  test('at 900 px the three columns stay; at 700 px the list is shown alone', async () => {
    const { ana } = users;
    const page = await openMaster(ana, { width: 900, height: 700 });
    assert.equal(new URL(page.url()).pathname, '/chat_master.html');
    const widths = await page.$$eval('#master-list, #master-chat, #master-info', (cols) => cols.map((c) => c.getBoundingClientRect().width));
    assert.ok(widths.every((w) => w >= 220), `columns: ${widths}`);
    await env.screenshot(page, 'chat-master-900');
    await page.context().close();

    const narrow = await env.newPage({ size: { width: 700, height: 800 }, initScript: `localStorage.setItem('authToken', ${JSON.stringify(ana.token)});` });
    await narrow.goto(env.url('chat_master.html'));
    await narrow.waitForURL(/chat_list\.html$/);
    await narrow.waitForFunction(() => Number(document.getElementById('chat-list')?.dataset.loads || 0) >= 1);
    assert.equal(await narrow.$$eval('iframe', (f) => f.length), 0);
    await env.screenshot(narrow, 'chat-master-narrow');
    await narrow.context().close();
  });
});

// The Playwright frame of a column's framed page (scripts run there post as that frame).
function frameOf(page, column) {
  const file = { list: 'chat_list.html', chat: 'chat.html', info: 'group_info.html' }[column];
  const frame = page.frames().find((f) => new URL(f.url()).pathname === `/${file}`);
  assert.ok(frame, `no ${column} frame`);
  return frame;
}

async function waitForRequests(page, count) {
  for (let i = 0; page.conversationRequests < count; i++) {
    assert.ok(i < 1200, 'the list was not reloaded');
    await page.waitForTimeout(100);
  }
}
