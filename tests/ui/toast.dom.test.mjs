// The interface's one toast: each kind's placement, schedule and replacement rules, on a clock
// the test moves by hand.
import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom({ html: '<!DOCTYPE html><html><head></head><body><div id="toasts"></div></body></html>' });
const { showToast } = await importFresh('js/modules/ui/toast.js');

const visible = (node) => node.classList.contains('is-visible');
const onPage = (node) => node.isConnected;

describe('showToast', () => {
  beforeEach(() => {
    mock.timers.enable({ apis: ['setTimeout'] });
    window.requestAnimationFrame = (fn) => setTimeout(fn, 16);
  });
  afterEach(() => {
    mock.timers.reset();
    for (const node of document.querySelectorAll('[role=status], [role=alert]')) node.remove();
  });

  // [kind, options, visible at, hidden at, removed at]
  const schedules = [
    ['chat', {}, 50, 3500, 4000],
    ['page', {}, 50, 3000, 3500],
    ['plain', {}, 0, 2000, 2300],
    ['plain', { duration: 5000 }, 0, 5000, 5300],
    ['mission', {}, 16, 4000, 4500],
    ['card', { duration: 3500 }, 0, 3500, 3500],
  ];
  for (const [kind, options, shownAt, hiddenAt, removedAt] of schedules) {
    test(`${kind} ${JSON.stringify(options)}: shown at ${shownAt} ms, hidden at ${hiddenAt}, gone at ${removedAt}`, () => {
      const node = showToast('hola', 'info', { kind, ...options });
      mock.timers.tick(shownAt);
      assert.ok(visible(node));
      mock.timers.tick(hiddenAt - shownAt - 1);
      assert.ok(visible(node) && onPage(node));
      mock.timers.tick(1);
      assert.ok(!visible(node));
      if (removedAt > hiddenAt) {
        mock.timers.tick(removedAt - hiddenAt - 1);
        assert.ok(onPage(node));
      }
      mock.timers.tick(1);
      assert.ok(!onPage(node));
    });
  }

  test('text stays text; errors are alerts in the error look', () => {
    const node = showToast('<img src=x onerror=alert(1)>', 'error');
    assert.equal(node.textContent, '<img src=x onerror=alert(1)>');
    assert.equal(node.querySelector('img'), null);
    assert.equal(node.getAttribute('role'), 'alert');
    assert.ok(node.classList.contains('chat-toast') && node.classList.contains('is-error'));
  });

  test('chat toasts still on screen move up one step per newer toast', () => {
    const first = showToast('uno');
    const second = showToast('dos');
    const third = showToast('tres');
    assert.deepEqual([first, second, third].map((n) => n.style.getPropertyValue('--toast-lift')), ['96px', '48px', '']);
  });

  test('a page toast replaces the one on screen; chat toasts pile up', () => {
    const first = showToast('uno', 'info', { kind: 'page' });
    const second = showToast('dos', 'info', { kind: 'page' });
    assert.ok(!onPage(first) && onPage(second));
    showToast('a');
    showToast('b');
    assert.equal(document.querySelectorAll('.chat-toast').length, 2);
  });

  test('the plain toast carries its own look; the card goes into the page\'s column', () => {
    const plain = showToast('x', 'info', { kind: 'plain' });
    assert.equal(plain.parentNode, document.body);
    assert.equal(plain.style.bottom, '80px');
    assert.equal(plain.style.pointerEvents, 'none');
    const icon = document.createElement('span');
    const card = showToast([icon, 'logro'], 'success', { kind: 'card' });
    assert.equal(card.parentNode.id, 'toasts');
    assert.equal(card.firstChild, icon);
    assert.equal(card.textContent, 'logro');
  });
});
