// Text helpers of the post card: the post text with its hashtags, counters, avatars and link
// checks, all as markup strings built from escaped values.
import { escapeHtml, getFullImageUrl, isHttpUrl } from '../utils.js';
import { getAvatarIdentity } from '../ui/avatarIdentity.js';

// "#" and 2 to 50 letters, digits or underscores of any script, at the start of the text or after
// a character that is not an ASCII letter, digit or underscore. A longer run links its first 50.
const HASHTAG = /(?<![A-Za-z0-9_])#([\p{L}\p{N}_]{2,50})/gu;

/** The hashtags of a text, in order (as written). */
export function findHashtags(text) {
  return [...String(text ?? '').matchAll(HASHTAG)].map((m) => m[1]);
}

function escapeLines(text) {
  return escapeHtml(text).replace(/\r\n|\r|\n/g, '<br>');
}

/** Post text → safe markup: escaped, line breaks kept, hashtags as clickable spans. */
export function renderPostContentHTML(text) {
  const raw = String(text ?? '');
  let out = '';
  let last = 0;
  for (const match of raw.matchAll(HASHTAG)) {
    out += escapeLines(raw.slice(last, match.index));
    const tag = match[1];
    out += `<span class="post-hashtag" role="link" tabindex="0" data-hashtag="${escapeHtml(tag)}">#${escapeHtml(tag)}</span>`;
    last = match.index + match[0].length;
  }
  return out + escapeLines(raw.slice(last));
}

/** The search page's address for a hashtag (lower-cased, URL-encoded). */
export function hashtagUrl(tag) {
  return `search.html?hashtag=${encodeURIComponent(String(tag).toLowerCase())}`;
}

/** A counter as a number: integers and numeric texts count, anything else 0. */
export function parseCount(value) {
  const n = Number.parseInt(value, 10);
  return Number.isFinite(n) ? n : 0;
}

/** The share counter's label: empty for 0. */
export function shareLabel(count) {
  const n = parseCount(count);
  return n === 0 ? '' : String(n);
}

/** Only the value true counts as set. */
export const isSet = (value) => value === true;

/** An image address for a path from the backend; empty unless it resolves to http or https. */
export function safeImageUrl(path) {
  const url = getFullImageUrl(path);
  return url && isHttpUrl(url) ? url : '';
}

/** Markup of an avatar <img>: the picture, or the silhouette in the id's colour. */
export function avatarImg(path, id, { size, className = '', type = 'user', alt = '' } = {}) {
  const identity = getAvatarIdentity(path, id, type);
  const src = identity.isDefault ? identity.src : safeImageUrl(path);
  const classes = `post-avatar-img ${type === 'group' ? 'is-group ' : ''}${identity.isDefault ? 'is-default ' : ''}${className}`.trim();
  // Padding in pixels: a percentage would follow the width of whatever holds the picture.
  const padding = identity.isDefault && size ? `;padding:${Math.max(2, Math.round(size * 0.15))}px` : '';
  const dims = size ? ` width="${size}" height="${size}" style="width:${size}px;height:${size}px${padding}"` : '';
  return `<img class="${escapeHtml(classes)}" src="${escapeHtml(src)}" alt="${escapeHtml(alt)}" loading="lazy" decoding="async"${dims}>`;
}

/** Reads a JSON data attribute; null when broken. */
export function readJsonAttr(node, name) {
  try {
    return JSON.parse(node.getAttribute(name) || 'null');
  } catch (err) {
    console.error('[PostCard] Atributo JSON inválido:', name, err?.message || err);
    return null;
  }
}

/** The elements of `root` matching `selector` whose data attribute `key` equals `value` (as text). */
export function withData(root, selector, key, value) {
  return [...root.querySelectorAll(selector)].filter((node) => node.dataset[key] === String(value));
}
