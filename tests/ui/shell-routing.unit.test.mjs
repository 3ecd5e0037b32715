// Routing decisions of the shell: role rules, frames, the chat master replacement and the
// recorded path.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';
import { createFakeLocation } from './helpers/doubles.mjs';

installDom();
const nav = await importFresh('js/modules/navigation.js');

describe('routeDecision', () => {
  const cases = [
    ['/home.html', 'user', 'load', 'initHomePage'],
    ['/user_profile.html?id=4', 'user', 'load', 'initUserProfilePage'],
    ['/profile.html', 'user', 'load', 'initProfilePage'],
    ['/chat_list.html', 'user', 'load', 'initChatListPage'],
    ['/categorize_apps.html', 'user', 'load', 'initCategorizeAppsPage'],
    ['/bot_list.html', 'user', 'redirect', 'home.html'],
    ['/bot_list.html', 'moderator', 'redirect', 'home.html'],
    ['/bot_list.html', 'admin', 'load', 'initBotListPage'],
    ['/badge_manager.html', undefined, 'redirect', 'home.html'],
    ['/moderation.html', 'mod', 'load', 'initModerationPage'],
    ['/moderation.html', 'moderator', 'load', 'initModerationPage'],
    ['/moderation.html', 'user', 'redirect', 'home.html'],
    ['/stream_stats.html', 'user', 'load', null],
    ['/chat_master.html', 'user', 'load', 'initChatMasterPage'],
    ['/pet.html', 'user', 'none', undefined],
    ['/banned.html', 'user', 'none', undefined],
    ['/live_watch.html', 'user', 'none', undefined],
    ['/missions.html', 'admin', 'none', undefined],
  ];
  for (const [path, role, action, target] of cases) {
    test(`${path} as ${role ?? 'no role'} → ${action}`, () => {
      const decision = nav.routeDecision(path, { role });
      assert.equal(decision.action, action);
      if (action === 'load') assert.equal(decision.route.entry, target);
      if (action === 'redirect') assert.equal(decision.to, target);
    });
  }

  test('frames load only the chat, chat list and group info modules', () => {
    assert.equal(nav.embeddedRouteFor('/chat.html?embed=1').entry, 'initChatPage');
    assert.equal(nav.embeddedRouteFor('/chat_list.html?embed=1').entry, 'initChatListPage');
    assert.equal(nav.embeddedRouteFor('/group_info.html?embed=1').entry, 'initGroupInfoPage');
    assert.equal(nav.embeddedRouteFor('/home.html'), null);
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
