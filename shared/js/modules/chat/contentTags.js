// The message content format: bracketed tags inside a message's `content`. Exactly one kind applies
// to a message, tested in this order: music, voice message, media, sticker, mini-app, text.
//
//   music   "[MUSIC_V1]" + JSON {id, title, author, thumb, preview_url}
//   voice   "[AUDIO_V1:" (or "[MEDIA_AUDIO:") + id + "_P_" + m:ss + "_P_" + bytes + "]"
//   media   "[MEDIA_" + IMAGE|VIDEO|GIF + ":" + id + "_P_" + preview + "_P_" + bytes + "]"
//           or "[MEDIA_GRID:" + items joined by "_I_" + "]", item = id _P_ type _P_ preview _P_ bytes
//   sticker a stickers path, a GIF-service link, or an http link to an image or video file
//   mini-app optional text line + "[WEBAPP:" + url + "|" + title + optional "|" + icon + "]"
// Inside text: "[E:file]" custom emoji, "[M:id|all:name]" member mention, "[R:id:name:colour]" role mention.

/** Domain by which links of the GIF service are recognised as stickers. */
export const GIF_SERVICE_DOMAIN = 'giphy.com';

export const MUSIC_PREFIX = '[MUSIC_V1]';
export const PART_SEP = '_P_';
export const ITEM_SEP = '_I_';
export const MEDIA_TYPES = ['IMAGE', 'VIDEO', 'GIF'];

const SYSTEM_MARKERS = ['🧹', '🚀', '🏃', '👑', '🚫', '¡Grupo creado!'];
const STICKER_LINK_EXT = /\.(jpe?g|gif|png|webp|mp4|webm|ogv)$/i;
const SENT_STICKER_EXT = /\.(jpe?g|gif|png|webp|mp4|webm)$/i;
const CUSTOM_EMOJI_TAG = /\[E:[^\]]+\]/g;
const ZERO_WIDTH = /\u200B/g;
const VARIATION_SELECTORS = /[\uFE0E\uFE0F]/g;
const EMOJI_GRAPHEME = /\p{Extended_Pictographic}|\p{Regional_Indicator}{2}|^[0-9#*]\u20E3$/u;

const text = (content) => (content === null || content === undefined ? '' : String(content));

/** The sticker rule of received content: no custom emoji and a sticker path or link. */
export function isStickerContent(content) {
  const value = text(content).trim();
  if (!value || value.includes('[E:')) return false;
  if (value.includes('/uploads/stickers')) return true;
  if (value.includes(GIF_SERVICE_DOMAIN)) return true;
  return value.startsWith('http') && STICKER_LINK_EXT.test(value);
}

/** The sticker rule of the sending side (pickers hand over paths and links). */
export function looksLikeOutgoingSticker(content) {
  const value = text(content).trim();
  return value.includes('/uploads/stickers') || value.includes(GIF_SERVICE_DOMAIN) || SENT_STICKER_EXT.test(value);
}

/** "music" | "audio" | "media" | "sticker" | "webapp" | "text". */
export function contentKind(content) {
  const value = text(content);
  if (value.startsWith(MUSIC_PREFIX)) return 'music';
  if (value.includes('[AUDIO_V1:') || value.includes('[MEDIA_AUDIO:')) return 'audio';
  if (value.includes('[MEDIA_')) return 'media';
  if (isStickerContent(value)) return 'sticker';
  if (value.includes('[WEBAPP:')) return 'webapp';
  return 'text';
}

/** A text carrying one of the system-notice markers (drawn centred, without author or time). */
export function isSystemNotice(content) {
  const value = text(content);
  return contentKind(value) === 'text' && SYSTEM_MARKERS.some((marker) => value.includes(marker));
}

/** The song of a music message, or null when the JSON cannot be read. */
export function parseMusic(content) {
  const value = text(content);
  if (!value.startsWith(MUSIC_PREFIX)) return null;
  try {
    const song = JSON.parse(value.slice(MUSIC_PREFIX.length));
    return song && typeof song === 'object' && !Array.isArray(song) ? song : null;
  } catch {
    return null;
  }
}

export function buildMusicContent(song) {
  return MUSIC_PREFIX + JSON.stringify(song);
}

function tagBody(value, opener) {
  const start = value.indexOf(opener);
  if (start === -1) return null;
  const from = start + opener.length;
  const end = value.indexOf(']', from);
  return value.slice(from, end === -1 ? value.length : end);
}

/**
 * The voice message of a content: {id, duration, size}. A missing duration shows "--:--"; a
 * single value is the duration when it holds ":", otherwise the size (the duration then "0:00").
 */
export function parseAudioTag(content) {
  const value = text(content);
  const body = tagBody(value, '[AUDIO_V1:') ?? tagBody(value, '[MEDIA_AUDIO:');
  if (body === null) return null;
  const [id, ...rest] = body.split(PART_SEP);
  let duration = '--:--';
  let size = 0;
  if (rest.length === 1) {
    if (rest[0].includes(':')) duration = rest[0];
    else {
      size = toSize(rest[0]);
      duration = '0:00';
    }
  } else if (rest.length >= 2) {
    duration = rest[0] || '--:--';
    size = toSize(rest[1]);
  }
  return { id, duration, size };
}

export function buildAudioTag(id, duration, size) {
  return `[AUDIO_V1:${id}${PART_SEP}${duration || '0:00'}${PART_SEP}${toSize(size)}]`;
}

function toSize(value) {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function gridItem(raw) {
  const [id = '', type = 'IMAGE', preview = '', size = '0'] = raw.split(PART_SEP);
  return { id, type: type || 'IMAGE', preview, size: toSize(size) };
}

/**
 * The media items of a content, album or single item, without items that have no id and
 * without repeated ids: [{id, type, preview, size}].
 */
export function parseMediaItems(content) {
  const value = text(content);
  let items = [];
  const grid = tagBody(value, '[MEDIA_GRID:');
  if (grid !== null) {
    items = grid.split(ITEM_SEP).map(gridItem);
  } else {
    const single = /\[MEDIA_(IMAGE|VIDEO|GIF):([^\]]*)\]/.exec(value);
    if (single) {
      const [id = '', preview = '', size = '0'] = single[2].split(PART_SEP);
      items = [{ id, type: single[1], preview, size: toSize(size) }];
    }
  }
  const seen = new Set();
  return items.filter((item) => {
    if (!item.id || seen.has(item.id)) return false;
    seen.add(item.id);
    return true;
  });
}

/** True when the content is an album ("[MEDIA_GRID:"). */
export function isMediaGrid(content) {
  return text(content).includes('[MEDIA_GRID:');
}

export function buildMediaTag(type, id, preview, size) {
  return `[MEDIA_${type}:${id}${PART_SEP}${preview || ''}${PART_SEP}${toSize(size)}]`;
}

/** "[MEDIA_GRID:" + items + "]" from [{id, type, preview, size}]. */
export function buildGridContent(items) {
  const parts = items.map((item) => [item.id, item.type, item.preview || '', toSize(item.size)].join(PART_SEP));
  return `[MEDIA_GRID:${parts.join(ITEM_SEP)}]`;
}

/** The mini-app card of a content: {url, title, icon, lead, isGameStart}, or null. */
export function parseWebApp(content) {
  const value = text(content);
  const start = value.indexOf('[WEBAPP:');
  if (start === -1) return null;
  const body = tagBody(value, '[WEBAPP:');
  const [url = '', title = '', icon = ''] = body.split('|');
  return {
    url: url.trim(),
    title: title.trim(),
    icon: icon.trim(),
    lead: value.slice(0, start).trim(),
    isGameStart: /iniciado una partida/i.test(value),
  };
}

/** Content without zero-width spaces and variation selectors, trimmed. */
function bare(content) {
  return text(content).replace(ZERO_WIDTH, '').replace(VARIATION_SELECTORS, '').trim();
}

const segmenter = typeof Intl !== 'undefined' && Intl.Segmenter ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

function graphemes(value) {
  return segmenter ? [...segmenter.segment(value)].map((s) => s.segment) : [...value];
}

function isEmojiGrapheme(grapheme) {
  return EMOJI_GRAPHEME.test(grapheme);
}

/** The content is exactly one emoji: one custom emoji tag or one Unicode emoji sequence. */
const MAX_EMOJI_UNITS = 64; // longer than any emoji sequence
const ANY_EMOJI = /\p{Extended_Pictographic}|\p{Regional_Indicator}|\u20E3/u;

export function isEmojiOnly(content) {
  const value = bare(content);
  if (!value) return false;
  if (/^\[E:[^\]]+\]$/.test(value)) return true;
  if (value.length > MAX_EMOJI_UNITS || !ANY_EMOJI.test(value)) return false;
  const parts = graphemes(value);
  return parts.length === 1 && isEmojiGrapheme(parts[0]);
}

/** The custom emoji tags and Unicode emoji sequences of a text, in order, joined without separators. */
export function extractEmojis(content) {
  const value = text(content).replace(ZERO_WIDTH, '');
  const out = [];
  let last = 0;
  for (const match of value.matchAll(CUSTOM_EMOJI_TAG)) {
    out.push(...graphemes(value.slice(last, match.index)).filter(isEmojiGrapheme));
    out.push(match[0]);
    last = match.index + match[0].length;
  }
  out.push(...graphemes(value.slice(last)).filter(isEmojiGrapheme));
  return out.join('');
}

/** True when the text holds a custom emoji tag. */
export function hasCustomEmoji(content) {
  return /\[E:[^\]]+\]/.test(text(content));
}

/** The file name of the first custom emoji tag, or null. */
export function firstCustomEmoji(content) {
  const match = /\[E:([^\]]+)\]/.exec(text(content));
  return match ? match[1] : null;
}
