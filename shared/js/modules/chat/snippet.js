// One-line previews of a message for the chat list: every content kind becomes a short markup
// line (icons, a small thumbnail, the text cut to a preview length). User text is escaped; only
// trusted icons and checked picture addresses become markup.
import {
  contentKind, isStickerContent, parseMediaItems, isMediaGrid, parseMusic, parseWebApp, PART_SEP, GIF_SERVICE_DOMAIN,
} from './contentTags.js';
import { parseInlineEmojis } from './inlineMarkup.js';
import { escapeHtml, getFullImageUrl, isHttpUrl } from '../utils.js';
import { t } from '../i18n/engine.js';

export const REACTION_PREFIX = '[REACTION_V1]';

const PREVIEW_CHARS = 30;
const REACTION_QUOTE_CHARS = 20;
const REACTION_MUSIC_CHARS = 15;
const MEMBER_MENTION = /\[M:(\d+|all)(?::([^\]]*))?\]/g;
const ROLE_MENTION = /\[R:(\d+):([^\]:]*)(?::[^\]]*)?\]/g;
const CUSTOM_EMOJI = /\[E:[^\]]+\]/g;
const IMAGE_LINK = /^(https?:\/\/|\/uploads\/)\S+\.(jpe?g|png|gif|webp)(\?\S*)?$/i;
const VIDEO_LINK = /^(https?:\/\/|\/uploads\/)\S+\.(mp4|webm|ogv|mov)(\?\S*)?$/i;

const icon = (body, className) =>
  `<svg class="snippet-icon ${className}" viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${body}</svg>`;

export const SNIPPET_ICONS = {
  mic: icon('<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5 11a7 7 0 0 0 14 0M12 18v3"/>', 'icon-mic'),
  sticker: icon('<path d="M15.5 3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h9.5L21 14.5V5a2 2 0 0 0-2-2z"/><path d="M14 21v-5a2 2 0 0 1 2-2h5"/>', 'icon-sticker'),
  image: icon('<rect x="3" y="3" width="18" height="18" rx="3"/><circle cx="9" cy="9" r="2"/><path d="M21 15l-5-5L5 21"/>', 'icon-image'),
  video: icon('<rect x="2" y="6" width="14" height="12" rx="2"/><path d="M22 8l-6 4 6 4z"/>', 'icon-video'),
};

const text = (value) => (value === null || value === undefined ? '' : String(value));

/** Cuts `value` to `limit` characters (whole code points) and adds "..." when it was longer. */
export function cutText(value, limit) {
  const chars = Array.from(text(value));
  return chars.length > limit ? `${chars.slice(0, limit).join('')}...` : chars.join('');
}

/** Non-breaking spaces become spaces, runs of whitespace one space, trimmed. */
export function collapseSpaces(value) {
  return text(value).replace(/\u00A0/g, ' ').replace(/\s+/g, ' ').trim();
}

/** Member and role mention tags become "@" + name. */
export function mentionsToNames(value) {
  return text(value)
    .replace(MEMBER_MENTION, (_m, id, name) => `@${name || (id === 'all' ? t('mention_everyone') : t('mention_user_fallback'))}`)
    .replace(ROLE_MENTION, (_m, _id, name) => `@${name || t('mention_role_fallback')}`);
}

/** A picture address that may be written into markup (http(s), uploads paths, data images, blobs), or ''. */
export function safePictureUrl(value) {
  const raw = text(value).trim();
  if (!raw) return '';
  if (/^data:image\/[a-z+.-]+;base64,[A-Za-z0-9+/=]+$/i.test(raw)) return raw;
  if (raw.startsWith('blob:')) return raw;
  if (raw.startsWith('/')) return getFullImageUrl(raw);
  return isHttpUrl(raw) ? raw : '';
}

function thumb(preview, size) {
  const src = safePictureUrl(preview);
  if (!src) return '';
  return `<img class="snippet-thumb" src="${escapeHtml(src)}" alt="" width="${size}" height="${size}" draggable="false">`;
}

const labelled = (iconMarkup, label) => `${iconMarkup}<span class="snippet-label">${escapeHtml(label)}</span>`;

/** The duration of a voice tag when its second part is one ("1:05"), else null. */
function voiceDuration(content) {
  const match = /\[(?:AUDIO_V1|MEDIA_AUDIO):([^\]]*)\]/.exec(content);
  const second = match ? match[1].split(PART_SEP)[1] : undefined;
  return second && second.includes(':') ? second : null;
}

function mediaLabel(type) {
  if (type === 'VIDEO') return t('snippet_video');
  if (type === 'GIF') return t('snippet_gif');
  return t('snippet_photo');
}

/** The quoted part of a reaction line: what was reacted to. */
function reactionQuote(quoted) {
  const kind = contentKind(quoted);
  if (kind === 'music') {
    const title = parseMusic(quoted)?.title;
    return escapeHtml(`🎵 ${title ? cutText(title, REACTION_MUSIC_CHARS) : t('snippet_music')}`);
  }
  if (kind === 'audio') return labelled(SNIPPET_ICONS.mic, t('snippet_voice'));
  if (kind === 'media') {
    const items = parseMediaItems(quoted);
    const first = items[0];
    if (isMediaGrid(quoted) && items.length > 1) return thumb(first.preview, 16);
    return `${thumb(first?.preview, 16)}<span class="snippet-label">${escapeHtml(mediaLabel(first?.type))}</span>`;
  }
  const trimmed = quoted.trim();
  if (trimmed.includes('/uploads/') || trimmed.includes(GIF_SERVICE_DOMAIN) || isStickerContent(trimmed)) {
    if (!trimmed.includes(' ') && !trimmed.includes('[E:')) return labelled(SNIPPET_ICONS.sticker, t('snippet_sticker'));
  }
  const plain = collapseSpaces(mentionsToNames(quoted).replace(CUSTOM_EMOJI, '😊'));
  return escapeHtml(`"${cutText(plain, REACTION_QUOTE_CHARS)}"`);
}

function reactionEmoji(emoji) {
  const value = text(emoji);
  if (/^\[E:[^\]]+\]$/.test(value.trim())) return parseInlineEmojis(value.trim(), { emojiSize: 15 });
  return escapeHtml(value);
}

/** The line of a "[REACTION_V1]" + JSON {text, emoji, reactor} content. */
function reactionSnippet(content, isGroup) {
  let data;
  try {
    data = JSON.parse(content.slice(REACTION_PREFIX.length));
  } catch {
    data = null;
  }
  if (!data || typeof data !== 'object') return escapeHtml(t('snippet_reacted_unknown'));
  const who = isGroup
    ? `<span class="snippet-reactor">${escapeHtml(data.reactor || t('user_fallback'))}</span> ${escapeHtml(t('snippet_reacted'))}`
    : escapeHtml(t('snippet_reacted_direct'));
  return `${who} ${reactionEmoji(data.emoji)}${escapeHtml(t('snippet_reacted_to'))}<em class="snippet-quote">${reactionQuote(text(data.text))}</em>`;
}

/** The content of a reaction preview built from its parts. */
export function buildReactionContent({ emoji, reactor, text: quoted }) {
  return REACTION_PREFIX + JSON.stringify({ text: quoted ?? '', emoji: emoji ?? '', reactor: reactor ?? '' });
}

export function isReactionContent(content) {
  return text(content).startsWith(REACTION_PREFIX);
}

/** Markup of the one-line preview of a message content. */
export function getFormattedSnippet(content, isGroup = false) {
  const raw = text(content);
  if (!raw.trim()) return '';
  if (raw.startsWith('[WEBAPP:')) return escapeHtml(t('snippet_webapp', { value: parseWebApp(raw)?.title || '' }));
  if (raw.includes('[WEBAPP:')) {
    const lead = raw.slice(0, raw.indexOf('[WEBAPP:'));
    return escapeHtml(`🎮 ${collapseSpaces(mentionsToNames(lead))}`);
  }
  if (raw.startsWith(REACTION_PREFIX)) return reactionSnippet(raw, isGroup);

  const value = collapseSpaces(raw);
  const kind = contentKind(value);
  if (kind === 'music') return escapeHtml(`🎵 ${parseMusic(value)?.title || t('snippet_music')}`);
  if (kind === 'audio') {
    const duration = voiceDuration(value);
    return labelled(SNIPPET_ICONS.mic, duration ? `${t('snippet_voice')} (${duration})` : t('snippet_voice'));
  }
  if (kind === 'media') {
    const items = parseMediaItems(value);
    const first = items[0];
    if (items.length > 1) {
      return `${thumb(first.preview, 17)}<span class="snippet-label">${escapeHtml(t('snippet_files', { value: items.length }))}</span>`;
    }
    const label = first?.type === 'VIDEO' ? t('snippet_video') : t('snippet_image');
    return `${thumb(first?.preview, 17)}<span class="snippet-label">${escapeHtml(label)}</span>`;
  }
  if (kind === 'sticker') return labelled(SNIPPET_ICONS.sticker, t('snippet_sticker'));
  if (IMAGE_LINK.test(value)) return labelled(SNIPPET_ICONS.image, t('snippet_image'));
  if (VIDEO_LINK.test(value)) return labelled(SNIPPET_ICONS.video, t('snippet_video'));

  const named = mentionsToNames(value);
  CUSTOM_EMOJI.lastIndex = 0;
  if (CUSTOM_EMOJI.test(named)) return parseInlineEmojis(named, { emojiSize: 16 });
  return escapeHtml(cutText(named, PREVIEW_CHARS));
}
