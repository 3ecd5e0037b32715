// Inline markup of message text: mentions of members and roles and custom emojis, built over the
// escaped text so that nothing a user typed can become markup.
import { API_BASE_URL } from '../api.js';
import { escapeHtml, isHttpUrl } from '../utils.js';
import { t } from '../i18n/engine.js';

const MEMBER_MENTION = /\[M:(\d+|all)(?::([^\]]*))?\]/g;
const ROLE_MENTION = /\[R:(\d+):([^\]:]*)(?::([^\]]*))?\]/g;
const CUSTOM_EMOJI = /\[E:([^\]]+)\]/g;
const SAFE_COLOUR = /^(#[0-9a-fA-F]{3,8}|[a-zA-Z]{3,20}|(rgb|hsl)a?\([0-9.,%\s]+\))$/;

/** A CSS colour that may be written into a style attribute, or null. */
export function safeColour(value) {
  const colour = String(value ?? '').trim();
  return SAFE_COLOUR.test(colour) ? colour : null;
}

/** Animated custom emojis are lottie files. */
export function isAnimatedEmoji(file) {
  return /\.(json|lottie)$/i.test(String(file));
}

const GIF_SERVICE_HOST = /(^|\.)giphy\.com$/i;
const OWN_EMOJI_FILE = /^(?!.*\.\.)[^/\\:?#\u0000-\u001f][^\\:?#\u0000-\u001f]*$/;

/** True for a link into this server's uploads (the only outside-looking links emojis and stickers may name). */
function isOwnUpload(link) {
  return isHttpUrl(link) && link.startsWith(`${API_BASE_URL}/uploads/`) && !link.includes('..');
}

/**
 * The address of a custom emoji file: a file name under "/uploads/emojis/", or a link into this
 * server's uploads; '' for anything else, so that no message makes the page fetch an outside address.
 */
export function emojiUrl(file) {
  const name = String(file ?? '');
  if (name.startsWith('http')) return isOwnUpload(name) ? name : '';
  return OWN_EMOJI_FILE.test(name) ? `${API_BASE_URL}/uploads/emojis/${name}` : '';
}

/** The address of a sticker: a path under "/uploads/stickers", a link into this server's uploads or a GIF-service link; '' otherwise. */
export function stickerUrl(content) {
  const value = String(content ?? '').trim();
  if (/^\/uploads\/stickers(_temp)?\//.test(value) && !value.includes('..')) return `${API_BASE_URL}${value}`;
  if (isOwnUpload(value)) return value;
  if (!isHttpUrl(value)) return '';
  const url = new URL(value);
  return !url.username && GIF_SERVICE_HOST.test(url.hostname) ? value : '';
}

/** Markup of one inline emoji for an already escaped file name. */
function emojiMarkup(escapedFile, rawFile, size) {
  const src = emojiUrl(rawFile);
  if (!src) return escapeHtml(`[E:${rawFile}]`);
  const dims = size ? ` style="width:${size}px;height:${size}px"` : '';
  if (isAnimatedEmoji(rawFile)) {
    return `<dotlottie-player class="inline-emoji is-animated" src="${escapeHtml(src)}" data-file="${escapedFile}" loop${dims}></dotlottie-player>`;
  }
  return `<img class="inline-emoji" src="${escapeHtml(src)}" data-file="${escapedFile}" alt="" draggable="false" loading="lazy"${dims}>`;
}

function unescape(value) {
  return value.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
}

/**
 * Text → markup: escaped text, "[M:id:name]" and "[R:id:name:colour]" as mention chips and
 * "[E:file]" as inline emojis (images, or looping animation players for lottie files).
 */
export function parseInlineEmojis(text, { emojiSize } = {}) {
  let html = escapeHtml(text ?? '');
  html = html.replace(MEMBER_MENTION, (_m, id, name) => {
    const label = name || (id === 'all' ? t('mention_everyone') : t('mention_user_fallback'));
    return `<span class="mention-chip" data-user-id="${id}">@${label}</span>`;
  });
  html = html.replace(ROLE_MENTION, (_m, id, name, colour) => {
    const safe = safeColour(unescape(colour || ''));
    const style = safe ? ` style="color:${safe};border-color:${safe}"` : '';
    return `<span class="mention-chip role-mention" data-role-id="${id}"${style}>@${name || t('mention_role_fallback')}</span>`;
  });
  html = html.replace(CUSTOM_EMOJI, (_m, escapedFile) => emojiMarkup(escapedFile, unescape(escapedFile), emojiSize));
  return html;
}
