// The quick reaction strip: the user's most recent reactions, kept in local storage, with a
// first-use list made of the newest custom emojis of the "General" collection and fixed emojis.
import { el } from '../../dom.js';
import { emojiNode } from './emojiView.js';
import { t } from '../../i18n/engine.js';

export const RECENT_REACTIONS_KEY = 'recent_reactions';
const EMOJI_COLLECTIONS_KEY = 'emojiCollections';
const MAX_RECENT = 10;
const CUSTOM_FIRST_USE = 3;
const FIXED_FIRST_USE = ['❤️', '👍', '😂', '🔥', '😮', '😢', '😡', '🎉', '✨', '✅'];
const SELECT_VIBRATION_MS = 10;
const STRIP_EMOJI_PX = 26;

function readJson(key, fallback) {
  try {
    const value = JSON.parse(localStorage.getItem(key) ?? 'null');
    return value ?? fallback;
  } catch {
    return fallback;
  }
}

function store(list) {
  try {
    localStorage.setItem(RECENT_REACTIONS_KEY, JSON.stringify(list));
  } catch (err) {
    console.warn('[Reacciones] No se pudo guardar la lista reciente:', err?.message || err);
  }
}

function uniqueCut(list) {
  const seen = new Set();
  const out = [];
  for (const item of list) {
    if (typeof item !== 'string' || !item || seen.has(item)) continue;
    seen.add(item);
    out.push(item);
    if (out.length === MAX_RECENT) break;
  }
  return out;
}

function firstUseList() {
  const collections = readJson(EMOJI_COLLECTIONS_KEY, {});
  const general = Array.isArray(collections?.General) ? collections.General : [];
  const custom = general.filter((file) => typeof file === 'string' && file).slice(0, CUSTOM_FIRST_USE).map((file) => `[E:${file}]`);
  return uniqueCut([...custom, ...FIXED_FIRST_USE]);
}

/** The quick reactions, most recent first; on first use the starting list is built and stored. */
export function getRecentReactions() {
  const stored = readJson(RECENT_REACTIONS_KEY, []);
  const list = Array.isArray(stored) ? uniqueCut(stored) : [];
  if (list.length) return list;
  const initial = firstUseList();
  store(initial);
  return initial;
}

/** Moves `emoji` to the front of the quick reactions (once, at most 10 kept). */
export function updateReactionHistory(emoji) {
  const value = String(emoji ?? '');
  if (!value) return getRecentReactions();
  const list = uniqueCut([value, ...getRecentReactions().filter((item) => item !== value)]);
  store(list);
  return list;
}

/**
 * Draws the strip into `container`. Choosing an emoji moves it to the front of the stored list,
 * vibrates briefly and hands it to `onSelect(emoji)`, which reacts with it.
 */
export function renderReactionSelector(container, onSelect) {
  if (!container) return null;
  const strip = el('div', { className: 'reaction-selector', attrs: { role: 'toolbar', 'aria-label': t('quick_reactions') } });
  for (const emoji of getRecentReactions()) {
    const button = el('button', {
      type: 'button',
      className: 'reaction-choice',
      dataset: { emoji },
      attrs: { 'aria-label': emoji },
      on: {
        click: (event) => {
          event.preventDefault();
          event.stopPropagation();
          updateReactionHistory(emoji);
          navigator.vibrate?.(SELECT_VIBRATION_MS);
          onSelect?.(emoji);
        },
      },
    }, emojiNode(emoji, STRIP_EMOJI_PX));
    strip.append(button);
  }
  container.replaceChildren(strip);
  return strip;
}
