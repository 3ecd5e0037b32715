// Routing decisions of the shell: role rules, frames, the chat master replacement and the
// recorded path.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';
import { createFakeLocation } from './helpers/doubles.mjs';

installDom();
const nav = await importFresh('js/modules/navigation.js');

describe('routeDecision', () => {
  // Role rules, on records shaped like the registry's (the pages that carry roles are planned).
  const planned = [
    { file: 'user_profile.html', start: 'shell', module: 'userProfile', entry: 'initUserProfilePage', namespaces: ['user_profile'], roles: null },
    { file: 'profile.html', start: 'shell', module: 'profile', entry: 'initProfilePage', namespaces: ['profile'], roles: null },
    { file: 'bot_list.html', start: 'shell', module: 'botList', entry: 'initBotListPage', namespaces: ['bot_list'], roles: ['admin'] },
    { file: 'badge_manager.html', start: 'shell', module: 'badgeManager', entry: 'initBadgeManagerPage', namespaces: ['badge_manager'], roles: ['admin'] },
    { file: 'moderation.html', start: 'shell', module: 'moderation', entry: 'initModerationPage', namespaces: ['moderation'], roles: ['admin', 'moderator', 'mod'] },
    { file: 'stream_stats.html', start: 'shell', module: 'streamStats', entry: null, namespaces: ['stream_stats'], roles: null },
  ];
  const cases = [
    ['/user_profile.html?id=4', 'user', 'load', 'initUserProfilePage'],
    ['/profile.html', 'user', 'load', 'initProfilePage'],
    ['/bot_list.html', 'user', 'redirect', 'home.html'],
    ['/bot_list.html', 'moderator', 'redirect', 'home.html'],
    ['/bot_list.html', 'admin', 'load', 'initBotListPage'],
    ['/badge_manager.html', undefined, 'redirect', 'home.html'],
    ['/moderation.html', 'mod', 'load', 'initModerationPage'],
    ['/moderation.html', 'moderator', 'load', 'initModerationPage'],
    ['/moderation.html', 'user', 'redirect', 'home.html'],
    ['/stream_stats.html', 'user', 'load', null],
    ['/missions.html', 'admin', 'none', undefined],
  ];
  // The pages of this build, through the real registry.
  const built = [
    ['/home.html', 'user', 'load', 'initHomePage'],
    ['/chat_list.html', 'user', 'load', 'initChatListPage'],
    ['/categorize_apps.html', 'user', 'load', 'initCategorizeAppsPage'],
    ['/chat_master.html', 'user', 'load', 'initChatMasterPage'],
    ['/themes.html', 'admin', 'load', 'initThemesPage'],
    ['/index.html', 'user', 'none', undefined],
    ['/banned.html', 'user', 'none', undefined],
    ['/pet.html', 'user', 'none', undefined],
    ['/missions.html', 'admin', 'none', undefined],
  ];
  for (const [pages, table] of [[planned, cases], [undefined, built]]) {
    for (const [path, role, action, target] of table) {
      test(`${path} as ${role ?? 'no role'} → ${action}${pages ? ' (planned pages)' : ''}`, () => {
        const decision = nav.routeDecision(path, { role }, pages);
        assert.equal(decision.action, action);
        if (action === 'load') assert.equal(decision.route.entry, target);
        if (action === 'redirect') assert.equal(decision.to, target);
      });
    }
  }

  test('frames load only the pages that may be embedded', () => {
    const withGroupInfo = [{ file: 'group_info.html', start: 'shell', module: 'groupInfo', entry: 'initGroupInfoPage', namespaces: [], embeddable: true }];
    assert.equal(nav.embeddedRouteFor('/chat.html?embed=1').entry, 'initChatPage');
    assert.equal(nav.embeddedRouteFor('/chat_list.html?embed=1').entry, 'initChatListPage');
    assert.equal(nav.embeddedRouteFor('/group_info.html?embed=1', withGroupInfo).entry, 'initGroupInfoPage');
    assert.equal(nav.embeddedRouteFor('/home.html'), null);
    assert.equal(nav.embeddedRouteFor('/chat_master.html?embed=1'), null);
    assert.equal(nav.embeddedRouteFor('/user_profile.html?embed=1'), null);
  });

  test('side-menu moderation entry follows the same roles', () => {
    assert.deepEqual(['admin', 'moderator', 'mod', 'user', '', null].map(nav.canModerate), [true, true, true, false, false, false]);
  });
});

describe('chatMasterReplacement', () => {
  const cases = [
    ['http://a.test/chat_list.html?x=1&y=2', 1280, 'http://a.test/chat_master.html?x=1&y=2'],
    ['http://a.test/chat_list.html', 768, 'http://a.test/chat_master.html'],
    ['http://a.test/chat_list.html', 767, null],
    ['http://a.test/chat_list.html?embed=1', 1280, null],
    ['http://a.test/chat.html?userId=3', 1280, null],
    ['http://a.test/my_chat_list.html.bak', 1280, null],
  ];
  for (const [href, width, expected] of cases) {
    test(`${href} at ${width} px`, () => assert.equal(nav.chatMasterReplacement(href, width), expected));
  }
});

describe('NavigationState', () => {
  beforeEach(() => localStorage.clear());
  const cases = [
    ['http://a.test/home.html', 'home.html'],
    ['http://a.test/chat.html?userId=5', 'chat.html?userId=5'],
    ['http://a.test/user_profile.html?id=9', 'user_profile.html?id=9'],
    ['http://a.test/profile.html', null],
    ['http://a.test/index.html', null],
    ['http://a.test/register.html?ref=x', null],
  ];
  for (const [url, recorded] of cases) {
    test(`saveCurrentPath at ${url}`, () => {
      nav.NavigationState.saveCurrentPath(createFakeLocation(url));
      assert.equal(nav.NavigationState.getLastPath(), recorded);
    });
  }

  test('an excluded page leaves the previous record in place; clearPath forgets it', () => {
    nav.NavigationState.saveCurrentPath(createFakeLocation('http://a.test/shop.html'));
    nav.NavigationState.saveCurrentPath(createFakeLocation('http://a.test/profile.html'));
    assert.equal(nav.NavigationState.getLastPath(), 'shop.html');
    nav.NavigationState.clearPath();
    assert.equal(nav.NavigationState.getLastPath(), null);
  });

  test('safeBack goes back with history, home without', () => {
    const calls = [];
    const loc = createFakeLocation('http://a.test/shop.html');
    nav.NavigationState.safeBack({ history: { length: 3, back: () => calls.push('back') }, location: loc });
    nav.NavigationState.safeBack({ history: { length: 1, back: () => calls.push('back') }, location: loc });
    assert.deepEqual(calls, ['back']);
    assert.deepEqual(loc.visits, [{ how: 'assign', url: 'home.html' }]);
  });
});
