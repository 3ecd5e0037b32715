// Gestures on a bubble: a touch held 500 ms (or a right click) opens the menu, a drag to the
// right answers the message, and two taps or clicks within 300 ms like it with a heart.
import { el } from '../../dom.js';
import { getRecord, isTemporaryId } from '../render/record.js';
import { swipeAllowedFrom, swipeStarts, swipeOffset, swipeCommits, SWIPE_START_PX } from './swipe.js';

export const LONG_PRESS_MS = 500;
export const DOUBLE_TAP_MS = 300;
export const HEART_EVERY_MS = 500;
export const HEART_SHOWN_MS = 600;
export const HEART = '❤️';
const SPRING_MS = 250;
const TAP_IGNORED = 'a, button, input, textarea, select, label, [contenteditable="true"], .reaction-badge, .message-reactions, .voice-card';

/**
 * deps: {openContextMenu(bubble), enterReply(bubble), react(messageId, emoji), now()}.
 * Returns {addInteractionHandlers, handleDoubleTap}.
 */
export function createInteractions(deps) {
  const now = deps.now || (() => Date.now());
  let lastHeartAt = -Infinity;

  /** A double tap on `bubble`: a heart and the "❤️" reaction, at most once every 500 ms. */
  function handleDoubleTap(bubble) {
    if (!bubble || bubble.classList.contains('pending') || bubble.classList.contains('is-system-msg')) return false;
    const messageId = getRecord(bubble)?.message_id ?? bubble.id.replace(/^msg-/, '');
    if (isTemporaryId(messageId)) return false;
    const at = now();
    if (at - lastHeartAt < HEART_EVERY_MS) return false;
    lastHeartAt = at;
    const heart = el('span', { className: 'double-tap-heart', attrs: { 'aria-hidden': 'true' } }, HEART);
    bubble.append(heart);
    setTimeout(() => heart.remove(), HEART_SHOWN_MS);
    deps.react(messageId, HEART);
    return true;
  }

  function addInteractionHandlers(bubble) {
    if (!bubble || bubble.dataset.gestures === '1') return;
    bubble.dataset.gestures = '1';
    let press = null;
    let lastTapAt = -Infinity;
    let swallowClick = false;

    const reset = () => {
      clearTimeout(press?.timer);
      press = null;
    };

    const springBack = () => {
      bubble.classList.remove('is-swiping');
      bubble.classList.add('is-springing');
      bubble.style.transform = '';
      setTimeout(() => bubble.classList.remove('is-springing'), SPRING_MS);
    };

    bubble.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      reset();
      deps.openContextMenu(bubble);
    });

    bubble.addEventListener('pointerdown', (event) => {
      const type = event.pointerType || 'mouse';
      if (type === 'mouse' && event.button !== 0) return;
      reset();
      press = {
        type,
        id: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        swipable: swipeAllowedFrom(event.target),
        swiping: false,
        offset: 0,
        timer: null,
      };
      if (type !== 'mouse') {
        press.timer = setTimeout(() => {
          if (!press || press.swiping) return;
          swallowClick = true;
          deps.openContextMenu(bubble);
          reset();
        }, LONG_PRESS_MS);
      }
    });

    bubble.addEventListener('pointermove', (event) => {
      if (!press || (event.pointerId !== undefined && press.id !== undefined && event.pointerId !== press.id)) return;
      const dx = event.clientX - press.x;
      const dy = event.clientY - press.y;
      if (Math.hypot(dx, dy) > SWIPE_START_PX) clearTimeout(press.timer);
      if (press.type === 'mouse' && !(event.buttons & 1)) return reset();
      if (!press.swiping) {
        if (!press.swipable || !swipeStarts(dx, dy)) return;
        press.swiping = true;
        bubble.classList.add('is-swiping');
        try { bubble.setPointerCapture?.(event.pointerId); } catch { /* pointer already gone */ }
      }
      press.offset = swipeOffset(dx);
      bubble.style.transform = `translateX(${press.offset}px)`;
    });

    const release = (commit) => {
      if (!press) return;
      const { swiping, offset } = press;
      reset();
      if (!swiping) return;
      swallowClick = true;
      springBack();
      if (commit && swipeCommits(offset)) deps.enterReply(bubble);
    };
    bubble.addEventListener('pointerup', () => release(true));
    bubble.addEventListener('pointercancel', () => release(false));

    bubble.addEventListener('click', (event) => {
      if (swallowClick) {
        swallowClick = false;
        lastTapAt = -Infinity;
        return;
      }
      if (event.target?.closest?.(TAP_IGNORED)) return;
      const at = now();
      if (at - lastTapAt <= DOUBLE_TAP_MS) {
        lastTapAt = -Infinity;
        handleDoubleTap(bubble);
      } else {
        lastTapAt = at;
      }
    });
  }

  return { addInteractionHandlers, handleDoubleTap };
}
