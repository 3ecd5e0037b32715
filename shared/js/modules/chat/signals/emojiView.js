// One reaction emoji as an element: custom emoji tags drawn inline, Unicode emojis as text.
import { el } from '../../dom.js';
import { parseInlineEmojis } from '../inlineMarkup.js';

const CUSTOM_TAG = /^\[E:[^\]]+\]$/;

export function isCustomEmojiTag(emoji) {
  return CUSTOM_TAG.test(String(emoji ?? '').trim());
}

/** A span showing `emoji`; custom ones are `size` pixels. */
export function emojiNode(emoji, size, className = 'signal-emoji') {
  const text = String(emoji ?? '');
  const span = el('span', { className });
  // parseInlineEmojis escapes everything it does not turn into an emoji element.
  if (isCustomEmojiTag(text)) span.innerHTML = parseInlineEmojis(text.trim(), { emojiSize: size });
  else span.textContent = text;
  return span;
}
