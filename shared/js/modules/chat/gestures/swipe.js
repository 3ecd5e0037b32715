// Swipe to reply: a bubble dragged to the right follows the pointer up to a limit and, released
// far enough, answers the message. A mouse drag starts only after a few pixels, so clicks and text
// selection stay what they are; drags that start on controls, media, stickers, emojis or reaction
// badges are not swipes.
export const SWIPE_START_PX = 8;
export const SWIPE_COMMIT_PX = 80;
export const SWIPE_MAX_PX = 120;

export const SWIPE_EXCLUDED = [
  'a', 'button', 'input', 'textarea', 'select', 'label', '[contenteditable="true"]',
  'video', 'audio', 'img', 'canvas', 'dotlottie-player',
  '.media-single', '.media-grid', '.media-cell', '.sticker-wrap', '.inline-emoji',
  '.reaction-badge', '.message-reactions', '.voice-card',
].join(',');

/** Whether a drag starting on `target` may become a swipe. */
export function swipeAllowedFrom(target) {
  return !target?.closest?.(SWIPE_EXCLUDED);
}

/** Whether a movement (dx, dy) from the press starts a swipe. */
export function swipeStarts(dx, dy) {
  return dx > SWIPE_START_PX && Math.abs(dx) > Math.abs(dy);
}

/** How far the bubble follows a movement dx: never left, never past the limit. */
export function swipeOffset(dx) {
  return Math.max(0, Math.min(SWIPE_MAX_PX, dx));
}

/** Whether releasing at offset enters reply mode. */
export function swipeCommits(offset) {
  return offset > SWIPE_COMMIT_PX;
}
