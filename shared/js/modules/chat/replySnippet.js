// Quotes of answered messages: what an answer carries about its parent when it is sent, and how
// a quote or the reply bar describes the parent.
import { contentKind, parseAudioTag, parseMediaItems, parseMusic, isStickerContent, MUSIC_PREFIX } from './contentTags.js';
import { sameId } from './rooms.js';
import { t } from '../i18n/engine.js';

const QUOTED_DURATION = /_P_(\d{1,2}:\d{2})/;
const VIDEO_LINK = /\.(mp4|webm)(\?|$)/i;

/** The name an answer shows for its parent's author. */
export function parentUsername(record, myId) {
  if (record && sameId(record.sender_id, myId)) return t('you');
  return record?.username || t('user_fallback');
}

/**
 * `parent_content` of an answer: a voice message becomes "[AUDIO_V1:REPLY_P_" + shown duration + "]",
 * music keeps only its title and cover, anything else its content.
 */
export function parentContentOf(record, { shownDuration, fallbackText } = {}) {
  const content = record?.content;
  if (content === undefined || content === null) return fallbackText || t('reply_message_fallback');
  const kind = contentKind(content);
  if (kind === 'audio') {
    const duration = shownDuration || parseAudioTag(content)?.duration || '0:00';
    return `[AUDIO_V1:REPLY_P_${duration}]`;
  }
  if (kind === 'music') {
    const song = parseMusic(content) || {};
    return MUSIC_PREFIX + JSON.stringify({ title: song.title || '', thumb: song.thumb || '' });
  }
  return String(content);
}

/**
 * What a quote shows for a parent content:
 *   {kind: "voice", duration|null} | {kind: "media", thumb} | {kind: "music", title, thumb}
 *   | {kind: "image", url} | {kind: "video", url} | {kind: "text", text}
 */
export function describeParent(parentContent) {
  const content = String(parentContent ?? '');
  const kind = contentKind(content);
  if (kind === 'audio') {
    const match = QUOTED_DURATION.exec(content);
    return { kind: 'voice', duration: match ? match[1] : null };
  }
  if (kind === 'media') {
    const [first] = parseMediaItems(content);
    return { kind: 'media', thumb: first?.preview || '' };
  }
  if (kind === 'music') {
    const song = parseMusic(content) || {};
    return { kind: 'music', title: song.title || '', thumb: song.thumb || '' };
  }
  const trimmed = content.trim();
  if (isStickerContent(trimmed) || (/^(https?:\/\/|\/uploads\/)\S+$/.test(trimmed))) {
    return { kind: VIDEO_LINK.test(trimmed) ? 'video' : 'image', url: trimmed };
  }
  return { kind: 'text', text: content };
}
