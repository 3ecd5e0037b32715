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

  // One set of listeners on the document serves every bubble: a list of a thousand messages would
  // otherwise carry seven thousand. Each bubble's gesture state is made on its first touch.
  const bubbles = new WeakSet();
  const states = new WeakMap();
  let listening = null;

  function stateOf(bubble) {
    let state = states.get(bubble);
    if (!state) {
      state = { press: null, lastTapAt: -Infinity, swallowClick: false };
      states.set(bubble, state);
    }
    return state;
  }

  /** The registered bubble an event happened in, or null. */
  function bubbleOf(event) {
    let node = event.target;
    if (node && node.nodeType !== 1) node = node.parentElement;
    const bubble = node?.closest?.('.message-bubble');
    return bubble && bubbles.has(bubble) ? bubble : null;
  }

  const reset = (state) => {
    clearTimeout(state.press?.timer);
    state.press = null;
  };

  const springBack = (bubble) => {
    bubble.classList.remove('is-swiping');
    bubble.classList.add('is-springing');
    bubble.style.transform = '';
    setTimeout(() => bubble.classList.remove('is-springing'), SPRING_MS);
  };

  const release = (bubble, commit) => {
    const state = stateOf(bubble);
    if (!state.press) return;
    const { swiping, offset } = state.press;
    reset(state);
    if (!swiping) return;
    state.swallowClick = true;
    springBack(bubble);
    if (commit && swipeCommits(offset)) deps.enterReply(bubble);
  };

  const handlers = {
    contextmenu(event, bubble) {
      event.preventDefault();
      reset(stateOf(bubble));
      deps.openContextMenu(bubble);
    },
    pointerdown(event, bubble) {
      const type = event.pointerType || 'mouse';
      if (type === 'mouse' && event.button !== 0) return;
      const state = stateOf(bubble);
      reset(state);
      const press = {
        type,
        id: event.pointerId,
        x: event.clientX,
        y: event.clientY,
        swipable: swipeAllowedFrom(event.target),
        swiping: false,
        offset: 0,
        timer: null,
      };
      state.press = press;
      if (type !== 'mouse') {
        press.timer = setTimeout(() => {
          if (state.press !== press || press.swiping) return;
          state.swallowClick = true;
          deps.openContextMenu(bubble);
          reset(state);
        }, LONG_PRESS_MS);
      }
    },
    pointermove(event, bubble) {
      const state = stateOf(bubble);
      const { press } = state;
      if (!press || (event.pointerId !== undefined && press.id !== undefined && event.pointerId !== press.id)) return;
      const dx = event.clientX - press.x;
      const dy = event.clientY - press.y;
      if (Math.hypot(dx, dy) > SWIPE_START_PX) clearTimeout(press.timer);
      if (press.type === 'mouse' && !(event.buttons & 1)) return reset(state);
      if (!press.swiping) {
        if (!press.swipable || !swipeStarts(dx, dy)) return;
        press.swiping = true;
        bubble.classList.add('is-swiping');
        try { bubble.setPointerCapture?.(event.pointerId); } catch { /* pointer already gone */ }
      }
      press.offset = swipeOffset(dx);
      bubble.style.transform = `translateX(${press.offset}px)`;
    },
    pointerup(event, bubble) {
      release(bubble, true);
    },
    pointercancel(event, bubble) {
      release(bubble, false);
    },
    click(event, bubble) {
      const state = stateOf(bubble);
      if (state.swallowClick) {
        state.swallowClick = false;
        state.lastTapAt = -Infinity;
        return;
      }
      if (event.target?.closest?.(TAP_IGNORED)) return;
      const at = now();
      if (at - state.lastTapAt <= DOUBLE_TAP_MS) {
        state.lastTapAt = -Infinity;
        handleDoubleTap(bubble);
      } else {
        state.lastTapAt = at;
      }
    },
  };

  function listen(doc) {
    if (listening === doc) return;
    listening = doc;
    for (const [type, handle] of Object.entries(handlers)) {
      doc.addEventListener(type, (event) => {
        const bubble = bubbleOf(event);
        if (bubble) handle(event, bubble);
      });
    }
  }

  /** Gives `bubble` the gestures (once; the listeners are shared). */
  function addInteractionHandlers(bubble) {
    if (!bubble || bubbles.has(bubble)) return;
    bubbles.add(bubble);
    listen(bubble.ownerDocument);
  }

  return { addInteractionHandlers, handleDoubleTap };
}
