// Reaction badges under a bubble: one per emoji with its count, the user's own marked. With the
// mouse a click toggles and a right click opens the details; on touch a tap toggles and a press
// of 600 ms opens the details.
import { el } from '../../dom.js';
import { emojiNode } from './emojiView.js';

const LONG_PRESS_MS = 600;
const LONG_PRESS_VIBRATION_MS = 50;
const MOVE_TOLERANCE_PX = 10;
const BADGE_EMOJI_PX = 16;

function normalise(reactions) {
  return (Array.isArray(reactions) ? reactions : [])
    .filter((r) => r && typeof r.emoji === 'string' && r.emoji)
    .map((r) => ({ emoji: r.emoji, count: Math.max(1, Number(r.count) || 1), isMine: Boolean(r.is_mine) }));
}

function wireBadge(badge, emoji, { onToggle, onDetails }) {
  let pressTimer = null;
  let pressedLong = false;
  let start = null;
  const cancelPress = () => {
    clearTimeout(pressTimer);
    pressTimer = null;
  };
  badge.addEventListener('pointerdown', (event) => {
    event.stopPropagation();
    pressedLong = false;
    if (event.pointerType !== 'touch') return;
    start = { x: event.clientX, y: event.clientY };
    cancelPress();
    pressTimer = setTimeout(() => {
      pressTimer = null;
      pressedLong = true;
      navigator.vibrate?.(LONG_PRESS_VIBRATION_MS);
      onDetails();
    }, LONG_PRESS_MS);
  });
  badge.addEventListener('pointermove', (event) => {
    if (!pressTimer || !start) return;
    if (Math.hypot(event.clientX - start.x, event.clientY - start.y) > MOVE_TOLERANCE_PX) cancelPress();
  });
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) badge.addEventListener(type, cancelPress);
  badge.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (pressedLong) {
      pressedLong = false;
      return;
    }
    onToggle(emoji);
  });
  badge.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    event.stopPropagation();
    // A touch press opens the details from its own timer.
    if (pressTimer || pressedLong) return;
    onDetails();
  });
}

/**
 * Replaces the badges of `bubble` with `reactions` ({emoji, count, is_mine}); an empty list
 * removes them. handlers: {onToggle(emoji), onDetails()}.
 */
export function drawReactionBadges(bubble, reactions, handlers) {
  if (!bubble) return null;
  bubble.querySelector(':scope > .message-reactions')?.remove();
  const list = normalise(reactions);
  bubble.classList.toggle('has-reactions', list.length > 0);
  if (!list.length) return null;
  const row = el('div', { className: 'message-reactions' });
  for (const { emoji, count, isMine } of list) {
    const badge = el('button', {
      type: 'button',
      className: `reaction-badge${isMine ? ' is-mine' : ''}`,
      dataset: { emoji },
      attrs: { 'aria-pressed': String(isMine) },
    }, emojiNode(emoji, BADGE_EMOJI_PX, 'reaction-emoji'));
    if (count > 1) badge.append(el('span', { className: 'reaction-count' }, String(count)));
    wireBadge(badge, emoji, handlers);
    row.append(badge);
  }
  bubble.append(row);
  return row;
}
