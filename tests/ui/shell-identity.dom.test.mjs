// Avatar identity and the bubble theme variables.
import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom();
const identity = await importFresh('js/modules/ui/avatarIdentity.js');
const bubbles = await importFresh('js/modules/ui/bubbleTheme.js');

describe('getUserColor', () => {
  const cases = [
    [undefined, '#8A2BE2'], [null, '#8A2BE2'], ['', '#8A2BE2'], ['abc', '#8A2BE2'],
    [0, 'hsl(0, 70%, 60%)'], [1, 'hsl(137.508, 70%, 60%)'], ['1', 'hsl(137.508, 70%, 60%)'],
    [3, 'hsl(52.524, 70%, 60%)'], [100, 'hsl(70.8, 70%, 60%)'],
  ];
  for (const [id, colour] of cases) test(`${JSON.stringify(id)} → ${colour}`, () => assert.equal(identity.getUserColor(id), colour));
});

describe('getAvatarIdentity', () => {
  test('no picture or a default one: silhouette in the id colour, padded, round for users', () => {
    for (const path of ['', null, 'uploads/default-avatar.png', '/img/DEFAULT/x.png'.toLowerCase()]) {
      const id = identity.getAvatarIdentity(path, 7);
      assert.equal(id.isDefault, true);
      assert.ok(decodeURIComponent(id.src).includes(identity.getUserColor(7)));
      assert.equal(id.style.padding, '15%');
      assert.equal(id.style.borderRadius, '50%');
    }
  });
  test('groups get the group silhouette with 12-pixel corners', () => {
    const group = identity.getAvatarIdentity('', 7, 'group');
    assert.notEqual(group.src, identity.getAvatarIdentity('', 7).src);
    assert.equal(group.style.borderRadius, '12px');
  });
  test('a real picture becomes a full address drawn as a cover crop', () => {
    const pic = identity.getAvatarIdentity('/uploads/a.png', 7);
    assert.equal(pic.isDefault, false);
    assert.match(pic.src, /^https?:\/\/.+\/app\/uploads\/a\.png$/);
    assert.equal(pic.style.objectFit, 'cover');
  });
});

describe('applyBubbleTheme', () => {
  const root = document.documentElement;
  const read = () => ['--bubble-bg', '--bubble-text', '--bubble-sent-bg', '--bubble-sent-text', '--bubble-radius', '--bubble-border']
    .map((v) => root.style.getPropertyValue(v));
  beforeEach(() => { localStorage.clear(); root.removeAttribute('style'); });

  test('a stored theme sets all six variables, defaults for missing fields', () => {
    localStorage.setItem('active_bubble_theme', JSON.stringify({ received_bg: '#111', sent_bg: '#222', radius: '4px' }));
    bubbles.applyBubbleTheme();
    assert.deepEqual(read(), ['#111', 'var(--color-text)', '#222', '#ffffff', '4px', 'none']);
  });
  test('no theme, or an unreadable one, removes every variable', () => {
    for (const stored of [null, '{broken', '[1,2]']) {
      root.style.setProperty('--bubble-bg', 'red');
      root.style.setProperty('--bubble-radius', '1px');
      if (stored) localStorage.setItem('active_bubble_theme', stored);
      else localStorage.removeItem('active_bubble_theme');
      bubbles.applyBubbleTheme();
      assert.deepEqual(read(), ['', '', '', '', '', '']);
    }
  });
});
