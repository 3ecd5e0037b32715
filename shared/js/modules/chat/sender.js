// Sending: text, stickers, music and commands as one "send_message" event, photos and videos as
// binary items of one "send_media_relay" event. Every message is drawn at once under a temporary
// id and turns into the real message when the backend confirms it.
import { firstCustomEmoji, buildGridContent } from './contentTags.js';
import { findBubble, getRecord, setRecord, bubbleId } from './render/record.js';
import { showBubbleTime } from './render/bubble.js';
import { parentContentOf, parentUsername } from './replySnippet.js';
import { emojiPackFor, activeBubbleTheme } from './localSettings.js';
import { validateFiles, mediaTypeOf, newMediaId, newTempId, makePreview } from './mediaPrep.js';
import { MediaCache } from './mediaCache.js';
import { showChatAlert } from './dialogs.js';
import { t } from '../i18n/engine.js';

const RECOLOUR_DELAY_MS = 50;

/**
 * deps: {state, user, renderer, replyMode, showToast, cacheRecord(record), hooks}
 * state: {socket, roomName, groupId, partnerId, currentReplyToId, replyAuthor}
 */
export function createSender(deps) {
  const { state } = deps;
  const isGroup = () => String(state.roomName || '').startsWith('group_');
  const myId = () => deps.user.userId;

  function replyFields(shownDuration) {
    const parentId = state.currentReplyToId;
    if (parentId === null || parentId === undefined) return {};
    const bubble = findBubble(parentId);
    const record = bubble ? getRecord(bubble) : null;
    const visible = bubble?.querySelector('.main-content')?.textContent?.trim();
    return {
      parent_message_id: parentId,
      parent_username: record ? parentUsername(record, myId()) : state.replyAuthor?.name || t('user_fallback'),
      parent_content: parentContentOf(record, {
        shownDuration: shownDuration ?? bubble?.querySelector('.voice-time')?.textContent,
        fallbackText: visible || t('reply_message_fallback'),
      }),
      parent_author_id: state.replyAuthor?.id ?? record?.sender_id ?? null,
      parent_author_color: state.replyAuthor?.color ?? record?.author_color ?? null,
      parent_author_icon: state.replyAuthor?.icon ?? record?.author_icon ?? null,
    };
  }

  function partnerNumber() {
    if (isGroup() || state.partnerId === null || state.partnerId === undefined) return null;
    return Number(state.partnerId) || state.partnerId;
  }

  function groupNumber() {
    return isGroup() ? Number(state.groupId) || state.groupId : null;
  }

  /** The text path: emit, draw pending, leave reply mode. Returns the sent record, or null. */
  function sendMessage(data = {}) {
    const socket = state.socket;
    if (!socket || !socket.connected) {
      console.warn('Socket desconectado');
      return null;
    }
    const record = { ...data };
    const emojiFile = firstCustomEmoji(record.content);
    if (emojiFile && !record.emoji_pack) record.emoji_pack = emojiPackFor(emojiFile);
    if (!record.message_id || findBubble(record.message_id)) record.message_id = newTempId();
    Object.assign(record, replyFields());
    if (record.bubble_theme === undefined || record.bubble_theme === null) record.bubble_theme = activeBubbleTheme();
    record.sender_id ??= myId();
    record.username ??= deps.user.username || t('you');
    record.profile_pic_url ??= deps.user.profile_pic_url;
    record.receiver_id = partnerNumber();
    if (isGroup()) record.group_id = groupNumber();
    record.roomName = state.roomName;
    record.created_at = new Date().toISOString();
    socket.emit('send_message', record);
    deps.renderer.appendMessage(record, true);
    deps.replyMode?.cancelReplyMode();
    return record;
  }

  /** "message_confirmed" and "media_confirmed": the pending bubble becomes the real message. */
  function confirm({ tempId, realMessage } = {}, { keepTemporaryPack }) {
    const bubble = findBubble(tempId);
    if (!bubble || !realMessage) {
      console.warn('⚠️ No se encontró el elemento temporal para confirmar:', tempId);
      return null;
    }
    const existing = findBubble(realMessage.message_id);
    if (existing && existing !== bubble) {
      // the real message is already on screen (a history reload drew it): drop the pending copy
      bubble.remove();
      return getRecord(existing);
    }
    const temp = getRecord(bubble) || {};
    const record = keepTemporaryPack ? { ...temp, ...realMessage } : { ...realMessage };
    if (keepTemporaryPack && temp.emoji_pack) record.emoji_pack = temp.emoji_pack;
    delete record.roomName;
    bubble.id = bubbleId(realMessage.message_id);
    bubble.classList.remove('pending');
    bubble.dataset.live = '1';
    setRecord(bubble, record);
    showBubbleTime(bubble, record);
    setTimeout(() => bubble.querySelectorAll('dotlottie-player').forEach((p) => deps.hooks?.checkEmojiColour?.(p)), RECOLOUR_DELAY_MS);
    deps.cacheRecord?.(record);
    return record;
  }

  const handleMessageConfirmed = (payload) => confirm(payload, { keepTemporaryPack: true });
  const handleMediaConfirmed = (payload) => confirm(payload, { keepTemporaryPack: false });

  /** The media path: validates, prepares previews, stores files, draws and emits the album. */
  async function sendMediaBinary(fileList) {
    const files = [...(fileList || [])];
    if (!files.length) return null;
    const verdict = validateFiles(files);
    if (!verdict.ok) {
      await showChatAlert(verdict.title, verdict.text);
      return null;
    }
    const socket = state.socket;
    if (!socket) return null;
    deps.showToast?.(t('preparing_files', { value: files.length }), 'info');
    const items = [];
    for (const file of files) {
      const mediaId = newMediaId();
      const lqPreview = await makePreview(file);
      await MediaCache.save(mediaId, file);
      items.push({ file, mediaId, type: mediaTypeOf(file), lqPreview, totalSize: file.size, localUrl: URL.createObjectURL(file) });
    }
    const tempId = newTempId('temp-grid-');
    const reply = replyFields();
    const content = buildGridContent(items.map((item) => ({ id: item.mediaId, type: item.type, preview: item.lqPreview, size: item.totalSize })));
    const record = {
      message_id: tempId,
      sender_id: myId(),
      username: deps.user.username || t('you'),
      profile_pic_url: deps.user.profile_pic_url,
      content,
      mediaItems: items.map(({ mediaId, type, localUrl }) => ({ mediaId, type, localUrl })),
      created_at: new Date().toISOString(),
      group_id: groupNumber(),
      receiver_id: partnerNumber(),
      bubble_theme: activeBubbleTheme(),
      ...reply,
    };
    deps.renderer.appendMessage(record, true);
    socket.emit('send_media_relay', {
      tempId,
      roomName: state.roomName,
      sender_id: myId(),
      receiver_id: partnerNumber(),
      isNew: true,
      isGrid: true,
      ...reply,
      items: items.map(({ file, type, mediaId, lqPreview, totalSize }) => ({ file, type, mediaId, lqPreview, totalSize })),
    });
    deps.replyMode?.cancelReplyMode();
    return record;
  }

  return { sendMessage, sendMediaBinary, handleMessageConfirmed, handleMediaConfirmed, replyFields };
}
