// What a reply started from a bubble (swipe or menu) shows in the reply bar, per kind of message:
// the shown duration of a voice note, the title and cover of a song, "Sticker" and its picture, or
// the content (the bubble's text, or "Mensaje", when the record cannot be read).
import { getRecord } from '../render/record.js';
import { contentKind, isSystemNotice, parseAudioTag, parseMusic } from '../contentTags.js';
import { sameId } from '../rooms.js';
import { t } from '../../i18n/engine.js';

/**
 * The arguments of `enterReplyMode` for `bubble`:
 * [messageId, authorName, content, mediaUrl, isMusic, isAudio, authorColor, authorId, authorIcon].
 */
export function replyArgsFor(bubble, myId) {
  const record = getRecord(bubble) || {};
  const messageId = record.message_id ?? String(bubble.id || '').replace(/^msg-/, '');
  const own = record.sender_id !== undefined ? sameId(record.sender_id, myId) : bubble.classList.contains('sent');
  const authorName = own ? t('you') : record.username || t('user_fallback');
  const content = typeof record.content === 'string' ? record.content : null;
  const kind = content === null || isSystemNotice(content) ? 'text' : contentKind(content);
  let shown = content;
  let mediaUrl = null;
  let isMusic = false;
  let isAudio = false;
  if (kind === 'audio') {
    isAudio = true;
    shown = bubble.querySelector('.voice-time')?.textContent.trim() || parseAudioTag(content)?.duration || '0:00';
  } else if (kind === 'music') {
    isMusic = true;
    const song = parseMusic(content) || {};
    shown = song.title || t('music_label');
    mediaUrl = song.thumb || null;
  } else if (kind === 'sticker') {
    shown = t('sticker_label');
    mediaUrl = content.trim();
  } else if (!shown) {
    shown = bubble.querySelector('.message-text')?.textContent || t('reply_message_fallback');
  }
  return [messageId, authorName, shown, mediaUrl, isMusic, isAudio, record.author_color || null, record.sender_id ?? null, record.author_icon || null];
}

/** The text "Copiar" puts on the clipboard: the content, or a song's title. */
export function copyTextFor(record) {
  const content = String(record?.content ?? '');
  if (contentKind(content) === 'music') return parseMusic(content)?.title || '';
  return content;
}
