// Emoji drawn on a canvas, with the colour emoji fonts of each system first.
export const emojiFont = (size) => `${size}px "Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", sans-serif`;

export function drawEmoji(ctx, emoji, x, y, size) {
  ctx.font = emojiFont(size);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(emoji, x, y);
}
