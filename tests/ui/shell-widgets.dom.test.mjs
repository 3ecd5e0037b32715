// Friends sidebar statuses and live updates, and the app history rows.
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh, waitForDom, routedFetch } from './helpers/dom.mjs';

installDom({ url: 'http://zephyrnest.test/home.html' });
const realFetch = globalThis.fetch;
const engine = await import(new URL('../../shared/js/modules/i18n/engine.js', import.meta.url).href);


before(async () => {
  routedFetch({});
  await engine.loadTranslations('categorize_apps');
  await engine.loadTranslations('shell');
});
afterEach(() => { globalThis.fetch = realFetch; });

describe('friend status', async () => {
  const { friendStatus, safeIcon } = await importFresh('js/modules/ui/friendsSidebar.js');
  const now = new Date('2026-03-10T12:00:00');
  const cases = [
    [{ isOnline: true, currentApp: 'Minecraft', currentAppIcon: '/uploads/apps/m.png' }, 'playing', 'Jugando a Minecraft', /\/app\/uploads\/apps\/m\.png$/],
    [{ isOnline: true, currentApp: null }, 'online', 'En línea', null],
    [{ isOnline: false, currentApp: 'Minecraft', lastSeenAt: null }, 'offline', 'Desconectado', null],
    [{ isOnline: false, lastSeenAt: '2026-03-10T11:59:40' }, 'offline', 'Recientemente', null],
    [{ isOnline: false, lastSeenAt: '2026-03-10T11:35:00' }, 'offline', 'hace 25 min', null],
  ];
  for (const [state, dot, text, icon] of cases) {
    test(`${dot}: ${text}`, () => {
      const status = friendStatus(state, now);
      assert.equal(status.dot, dot);
      assert.equal(status.text, text);
      if (icon) assert.match(status.icon, icon);
      else assert.equal(status.icon, null);
    });
  }
  test('icons: image data URLs and http(s) pass; other schemes and broken data do not', () => {
    assert.equal(safeIcon('data:image/png;base64,QUJD'), 'data:image/png;base64,QUJD');
    assert.equal(safeIcon('https://cdn.test/a.png'), 'https://cdn.test/a.png');
    for (const bad of ['javascript:alert(1)', 'data:text/html;base64,PGI+', 'data:image/png;base64,"><x', '', null]) assert.equal(safeIcon(bad), null, bad);
  });
});

describe('friends sidebar', () => {
  let sidebar;
  afterEach(() => sidebar?.stop());
  beforeEach(() => {
    document.body.innerHTML = '<button id="friends-toggle-btn"></button><div id="friends-overlay"></div><aside id="friends-sidebar"><ul id="friends-list"></ul></aside>';
  });
  const FRIENDS = [
    { id: 2, username: '<b>ana</b>', profile_pic_url: '/uploads/avatars/default.png', is_online: true, current_app: null },
    { id: 3, username: 'bo', profile_pic_url: '/uploads/p.png', is_online: false, last_seen_at: null },
  ];
  const line = (id) => document.querySelector(`[data-user-id="${id}"] .friend-status`).textContent;

  test('wide windows load at once, one load at a time; rows link to the chat and escape names', async () => {
    let release;
    const calls = routedFetch({ 'GET /api/user/friends': new Promise((r) => { release = () => r({ friends: FRIENDS }); }) });
    const { initFriendsSidebar } = await importFresh('js/modules/ui/friendsSidebar.js');
    sidebar = initFriendsSidebar({ innerWidth: 1280, addEventListener() {} });
    assert.equal(document.querySelector('.friends-empty').textContent, 'Cargando amigos...');
    document.getElementById('friends-toggle-btn').click();
    sidebar.load();
    release();
    await waitForDom(document.body, () => document.querySelectorAll('.friend-item').length === 2);
    assert.equal(calls.length, 1);
    assert.equal(document.querySelector('.friend-name').textContent, '<b>ana</b>');
    assert.equal(document.querySelector('.friend-item b'), null);
    assert.equal(document.querySelector('.friend-link').getAttribute('href'), 'chat.html?userId=2');
    assert.deepEqual([line(2), line(3)], ['En línea', 'Desconectado']);
  });

  test('narrow windows wait for the button; live updates change the line in place', async () => {
    const calls = routedFetch({ 'GET /api/user/friends': { friends: FRIENDS } });
    const { initFriendsSidebar } = await importFresh('js/modules/ui/friendsSidebar.js');
    sidebar = initFriendsSidebar({ innerWidth: 800, addEventListener() {} });
    assert.equal(calls.length, 0);
    document.getElementById('friends-toggle-btn').click();
    assert.ok(document.getElementById('friends-sidebar').classList.contains('open'));
    await waitForDom(document.body, () => document.querySelectorAll('.friend-item').length === 2);
    sidebar.onStatusUpdate({ userId: 3, isOnline: true, currentApp: 'Hades', currentAppIcon: 'data:image/png;base64,QUJD' });
    assert.equal(line(3), 'Jugando a Hades');
    assert.equal(document.querySelector('[data-user-id="3"] .friend-app-icon').hidden, false);
    sidebar.onStatusUpdate({ userId: '3', isOnline: false, lastSeenAt: new Date().toISOString() });
    assert.equal(line(3), 'Recientemente');
    assert.equal(document.querySelector('[data-user-id="3"] .status-dot').className, 'status-dot offline');
  });

  test('an empty list and a failure are shown', async () => {
    routedFetch({ 'GET /api/user/friends': { friends: [] } });
    const { initFriendsSidebar } = await importFresh('js/modules/ui/friendsSidebar.js');
    sidebar = initFriendsSidebar({ innerWidth: 1280, addEventListener() {} });
    await waitForDom(document.body, () => document.querySelector('.friends-empty')?.textContent === 'Aún no tienes amigos.');
    routedFetch({ 'GET /api/user/friends': new Error('Servidor caído') });
    await sidebar.load();
    assert.equal(document.querySelector('.friends-error').textContent, 'Servidor caído');
  });
});

describe('app history rows', async () => {
  const { renderAppRow, initCategorizeAppsPage } = await importFresh('js/modules/pages/categorizeApps.js');
  const cases = [[true, 'status-game', 'Es un juego'], [false, 'status-not-game', 'No es un juego'], [null, 'status-pending', 'Pendiente'], [undefined, 'status-pending', 'Pendiente']];
  for (const [isGame, cls, text] of cases) {
    test(`is_game ${isGame} → ${text}`, () => {
      const row = renderAppRow({ package_name: 'a.exe', app_name: 'A', icon_url: '/i.png', is_game: isGame });
      const status = row.querySelector('.app-status');
      assert.ok(status.classList.contains(cls));
      assert.equal(status.textContent, text);
    });
  }
  test('markup in names stays text; a broken icon falls back to the default avatar once', () => {
    const row = renderAppRow({ package_name: 'x.exe', app_name: '<img src=x onerror=alert(1)>', icon_url: '/nope.png', is_game: null });
    assert.equal(row.dataset.package, 'x.exe');
    assert.equal(row.querySelector('.app-name').textContent, '<img src=x onerror=alert(1)>');
    assert.equal(row.querySelectorAll('img').length, 1);
    const icon = row.querySelector('img');
    icon.dispatchEvent(new window.Event('error'));
    assert.equal(icon.getAttribute('src'), './assets/img/default-avatar.png');
    icon.src = '/again.png';
    icon.dispatchEvent(new window.Event('error'));
    assert.equal(icon.getAttribute('src'), '/again.png');
  });
  test('the page shows the list, the empty text, or the refusal message in red', async () => {
    const wait = async () => {};
    for (const [answer, check] of [
      [{ success: true, apps: [{ package_name: 'a.exe', app_name: 'A', is_game: true }] }, () => document.querySelectorAll('.app-row').length === 1],
      [{ success: true, apps: [] }, () => document.querySelector('.apps-message').textContent === 'No tienes apps en tu historial.'],
      [{ success: false, message: 'No autorizado' }, () => document.querySelector('.apps-message.is-error').textContent === 'No autorizado'],
    ]) {
      document.body.innerHTML = '<ul id="apps-list"></ul>';
      routedFetch({ 'GET /api/apps/history': answer });
      await initCategorizeAppsPage({ wait });
      assert.ok(check(), JSON.stringify(answer));
    }
  });
});

describe('side menu entries by role', async () => {
  const { entryVisibleTo } = await importFresh('js/modules/ui/sideMenu.js');
  const { mountChrome } = await importFresh('js/modules/ui/chromeMarkup.js');
  const visibleFor = (role) => {
    document.body.innerHTML = '<div id="app-chrome"></div>';
    mountChrome();
    return [...document.querySelectorAll('#side-menu .side-menu-entry[href]')]
      .filter((entry) => entryVisibleTo(entry, role))
      .map((entry) => entry.getAttribute('href'))
      .filter((href) => ['bot_list.html', 'badge_manager.html', 'moderation.html'].includes(href));
  };
  const cases = [
    ['admin', ['bot_list.html', 'badge_manager.html', 'moderation.html']],
    ['moderator', ['moderation.html']],
    ['mod', ['moderation.html']],
    ['user', []],
    [undefined, []],
  ];
  for (const [role, entries] of cases) test(`${role ?? 'no role'} sees ${entries.join(', ') || 'no gated entry'}`, () => assert.deepEqual(visibleFor(role), entries));
});
