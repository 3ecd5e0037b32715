// The application shell in Chromium against the real server, with two users in two browser
// contexts: follows and the live bell, friends and their presence, the quick profile, role
// rules, the chat master replacement, logging out and the app history page.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startBrowserEnv, missingRequirement, waitForText, storageItem, SHARED_DIR } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
before(async () => { if (!skip) env = await startBrowserEnv(); });
after(async () => { await env?.stop(); });

const ICON_BASE64 = readFileSync(`${SHARED_DIR}/assets/img/default-avatar.png`).toString('base64');

// A stand-in for the desktop host's bridge: commands answered in the page, and the test fires
// "foreground-changed" through window.__fireForeground(info).
function fakeHostBridge(iconBase64) {
  const handlers = [];
  window.__fireForeground = (payload) => handlers.forEach((h) => h({ payload }));
  window.__ZEPHYRNEST__ = {
    invoke: async (cmd) => {
      if (cmd === 'start_game_detector') return true;
      if (cmd === 'get_app_icon') return iconBase64;
      if (cmd === 'get_app_info') return { name: 'Zephyrnest', version: '1.0.4' };
      return null;
    },
    listen: async (event, handler) => {
      if (event === 'foreground-changed') handlers.push(handler);
      return () => {};
    },
  };
}

/** A signed-in page of `user` at `file`; `desktop` adds the host bridge stand-in. */
async function openAs(user, file, { desktop = false, size } = {}) {
  const page = await env.newPage({ size, initScript: desktop ? `(${fakeHostBridge})(${JSON.stringify(ICON_BASE64)})` : undefined });
  await env.seedStorage(page, { authToken: user.token });
  await page.goto(env.url(file));
  return page;
}

async function follow(from, to) {
  const res = await env.server.api(`/api/user/follow/${to.userId}`, { method: 'POST', token: from.token });
  assert.equal(res.status, 200, res.text);
  return res.body;
}

/** Resolves once the page's presence detector has subscribed to the host's reports. */
async function detectorStarted(page) {
  const started = (line) => line.includes('[desktopDetector] ✅ Detector arrancado');
  if (page.logs.some(started)) return;
  await page.waitForEvent('console', (msg) => started(msg.text()));
}

// Pages of later features are not in this build: a bare page that loads the shell stands in.
const BARE_PAGE = '<!DOCTYPE html><html><head><script>if (new URLSearchParams(location.search).has("embed")) document.documentElement.classList.add("embedded");</script><script type="module" src="js/platform/index.js"></script><script type="module" src="js/app.js"></script></head><body class="is-booting"><a id="link" href="chat_list.html?a=1">chat</a></body></html>';
async function serveBarePages(page, files) {
  for (const file of files) {
    await page.context().route(`**/${file}*`, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: BARE_PAGE }));
  }
}

const friendLine = (id) => `.friend-item[data-user-id="${id}"] .friend-status`;

describe('shell with two users', { skip }, () => {
  test('a follow reaches the other bell live; mutual follows make friends whose presence is shown', async () => {
    const a = await env.server.registerUser();
    const b = await env.server.registerUser();
    const pageB = await openAs(b, 'home.html');
    await waitForText(pageB, '#home-greeting', `¡Hola, ${b.username}!`);
    await waitForText(pageB, '#friends-list', 'Aún no tienes amigos.');
    await pageB.waitForFunction(() => window.socket?.connected);
    assert.equal(await pageB.isHidden('#notification-badge'), true);
    await env.screenshot(pageB, 'shell-home-1280x800');

    await follow(a, b);
    await pageB.waitForSelector('#notification-badge:not([hidden])');
    await pageB.click('#notification-bell-btn');
    await waitForText(pageB, '.notif-item .notif-text', `${a.username} ha comenzado a seguirte.`);
    await env.screenshot(pageB, 'shell-notification-panel');
    await pageB.waitForSelector('#notification-badge[hidden]', { state: 'attached' });

    await follow(b, a);
    const pageA = await openAs(a, 'home.html', { desktop: true });
    await pageA.waitForFunction(() => window.socket?.connected);
    await pageB.reload();
    await waitForText(pageB, friendLine(a.userId), 'En línea');

    await detectorStarted(pageA);
    await pageA.evaluate(() => window.__fireForeground({ exe_name: 'Minecraft.exe', exe_path: 'C:/Games/Minecraft.exe', window_title: 'Minecraft 1.21.4 - Singleplayer', detected_at: 1 }));
    await waitForText(pageB, friendLine(a.userId), 'Jugando a Singleplayer');
    assert.equal(await pageB.getAttribute(`.friend-item[data-user-id="${a.userId}"] .status-dot`, 'class'), 'status-dot playing');
    await env.screenshot(pageB, 'shell-friends-sidebar');

    const history = await openAs(a, 'categorize_apps.html', { desktop: true });
    await history.waitForSelector('.app-row[data-package="minecraft.exe"]');
    assert.equal((await history.textContent('.app-row[data-package="minecraft.exe"] .app-status')).trim(), 'Pendiente');
    await env.screenshot(history, 'shell-categorize-apps');
    await history.context().close();

    await pageA.context().close();
    await waitForText(pageB, friendLine(a.userId), /^(Recientemente|hace \d+ min)$/);
    assert.equal(await pageB.getAttribute(`.friend-item[data-user-id="${a.userId}"] .status-dot`, 'class'), 'status-dot offline');
  });

  test('the quick profile follows and unfollows', async () => {
    const a = await env.server.registerUser();
    const b = await env.server.registerUser();
    const page = await openAs(a, 'home.html');
    await waitForText(page, '#home-greeting', `¡Hola, ${a.username}!`);
    await page.evaluate((id) => window.openQuickProfile(id), b.userId);
    await waitForText(page, '.qp-name', b.username);
    await waitForText(page, '.qp-role-none', 'Sin roles');
    await waitForText(page, '.qp-follow', 'Seguir');
    await page.click('.qp-follow');
    await waitForText(page, '.qp-follow', 'Siguiendo');
    const profile = await env.server.api(`/api/user/profile/${b.userId}`, { token: a.token });
    assert.equal(Boolean(profile.body.data.is_followed_by_user), true);
    await page.click('.qp-follow');
    await waitForText(page, '.qp-follow', 'Seguir');
    const after = await env.server.api(`/api/user/profile/${b.userId}`, { token: a.token });
    assert.equal(Boolean(after.body.data.is_followed_by_user), false);
    await page.evaluate((id) => window.openQuickProfile(id), a.userId);
    await waitForText(page, '.qp-name', a.username);
    assert.equal(await page.isHidden('.qp-follow'), true);
  });
});

describe('shell routing and side menu', { skip }, () => {
  test('a plain user opening bot_list.html lands on home.html', async () => {
    const user = await env.server.registerUser();
    const page = await openAs(user, 'home.html');
    await serveBarePages(page, ['bot_list.html']);
    await page.goto(env.url('bot_list.html'));
    await page.waitForFunction(() => location.pathname.endsWith('/home.html'));
    await waitForText(page, '#home-greeting', `¡Hola, ${user.username}!`);
    assert.equal(await storageItem(page, 'app_last_visited_path'), 'home.html');
  });

  test('chat_list.html at 1280 px becomes chat_master.html with its query; in a frame it stays', async () => {
    const user = await env.server.registerUser();
    const page = await openAs(user, 'home.html');
    await page.waitForFunction(() => document.querySelector('.nav-item[data-page="chat_list"]')?.href.endsWith('/chat_master.html'));
    await serveBarePages(page, ['chat_list.html', 'chat_master.html']);
    await page.goto(env.url('chat_list.html?userId=4&x=y'));
    await page.waitForURL('**/chat_master.html?userId=4&x=y');
    await page.waitForFunction(() => document.getElementById('link')?.href.endsWith('/chat_master.html?a=1'));
    await page.goto(env.url('chat_list.html?embed=1'));
    await page.waitForFunction(() => document.getElementById('link')?.href.endsWith('/chat_list.html?a=1'));
    assert.match(page.url(), /chat_list\.html\?embed=1$/);
  });

  test('side menu: data, missions dot, coins; log out asks, then clears the session', async () => {
    const user = await env.server.registerUser();
    const page = await openAs(user, 'home.html');
    await page.click('#menu-toggle-btn');
    await waitForText(page, '#side-menu-username', user.username);
    await page.waitForSelector('#missions-dot:not([hidden])');
    assert.match(await page.textContent('#side-menu-level'), /^Lvl\. \d+$/);
    assert.equal(await page.isHidden('#side-menu a[href="moderation.html"]'), true);
    await env.screenshot(page, 'shell-side-menu');
    await page.click('#logout-btn');
    await waitForText(page, '.app-confirm .app-dialog-message', '¿Estás seguro de que quieres cerrar sesión?');
    await page.click('.app-dialog-cancel');
    assert.ok(await storageItem(page, 'authToken'));
    await page.click('#logout-btn');
    await page.click('.app-dialog-confirm');
    await page.waitForURL('**/index.html');
    assert.equal(await storageItem(page, 'authToken'), null);
    assert.equal(await storageItem(page, 'app_last_visited_path'), null);
  });
});
