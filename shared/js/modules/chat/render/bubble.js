// The bubble factory: one element per message, whatever its kind, with its grouping class, theme,
// author decorations, quote, content, time and the record it was built from.
import { el } from '../../dom.js';
import { contentKind, isEmojiOnly, isSystemNotice } from '../contentTags.js';
import { formatMessageTime } from '../../formatters.js';
import { sameId } from '../rooms.js';
import { bubbleId, isTemporaryId, setRecord } from './record.js';
import { classForNew } from './grouping.js';
import { applyMessageTheme, parseThemeField } from './bubbleTheme.js';
import { authorDecorations, quoteNode } from './decorations.js';
import { textNode, systemNoticeNode, stickerNode, webAppNode } from './simpleContent.js';
import { musicNode } from './musicCard.js';
import { voiceNode } from './voiceCard.js';
import { mediaNode } from './mediaView.js';

const KIND_CLASS = { music: 'is-music', media: 'is-media', sticker: 'is-sticker' };
const PACK_FIELDS = ['emoji_pack', 'sticker_pack'];

/** A record with its pack fields read from JSON text when needed (unreadable ones dropped). */
export function normaliseRecord(record) {
  const out = { ...record };
  for (const field of PACK_FIELDS) {
    if (typeof out[field] === 'string') {
      const parsed = parseThemeField(out[field]);
      if (parsed) out[field] = parsed;
      else delete out[field];
    }
  }
  if (typeof out.content !== 'string') out.content = out.content === null || out.content === undefined ? '' : String(out.content);
  return out;
}

function timeText(record) {
  return isTemporaryId(record.message_id) ? '🕒' : formatMessageTime(record.created_at);
}

function mainContent(record, kind, ctx, bubble, scrollOnLoad) {
  const onMediaLoaded = scrollOnLoad ? () => ctx.scrollToBottom?.() : null;
  switch (kind) {
    case 'music':
      return musicNode(record.content, { messageId: record.message_id, requestRelay: ctx.requestRelay, showToast: ctx.showToast });
    case 'audio':
      return voiceNode(record.content, { messageId: record.message_id, bubbleKey: bubbleId(record.message_id), relay: ctx.relay, localUrl: record.mediaBlob || null, lazy: ctx.lazy });
    case 'media':
      return mediaNode(record, {
        relay: ctx.relay,
        lazy: ctx.lazy,
        openLightbox: ctx.openLightbox,
        onDoubleTap: (event) => ctx.hooks?.onDoubleTap?.(bubble, event),
      }) || textNode(record.content);
    case 'sticker':
      return stickerNode(record.content, { lazy: ctx.lazy, onLoaded: onMediaLoaded }) || textNode(record.content);
    case 'webapp':
      return webAppNode(record.content, { senderId: record.sender_id, openMiniApp: ctx.hooks?.openMiniApp });
    default:
      return textNode(record.content);
  }
}

// Content column of every bubble, copied from one built once: the content, then the time.
let skeleton = null;
function bodySkeleton() {
  skeleton ??= el('div', { className: 'message-content' }, el('div', { className: 'main-content' }), el('span', { className: 'msg-time' }));
  return skeleton.cloneNode(true);
}

/**
 * Builds the bubble of `rawRecord`. `previous` (record or bubble) decides the grouping class; without
 * it the last bubble of the list does. ctx: the renderer's context (see renderer.js).
 */
export function createQuickMessageNode(rawRecord, scrollOnLoad, previous, ctx) {
  const record = normaliseRecord(rawRecord);
  const own = sameId(record.sender_id, ctx.myId);
  const system = isSystemNotice(record.content);
  const kind = system ? 'system' : contentKind(record.content);
  const before = previous === undefined ? ctx.lastBubble?.() : previous;
  const groupClass = system ? 'single' : classForNew(before, record);
  // The classes are gathered and written once: each write to a class list costs a style update.
  const classes = ['message-bubble', own ? 'sent' : 'received'];
  if (isTemporaryId(record.message_id)) classes.push('pending');
  classes.push(groupClass);
  if (groupClass === 'start-group' || groupClass === 'single') classes.push('shows-author');

  const bubble = document.createElement('div');
  bubble.id = bubbleId(record.message_id);
  setRecord(bubble, record);

  if (system) {
    classes.push('is-system-msg');
    bubble.className = classes.join(' ');
    bubble.append(systemNoticeNode(record.content));
    return bubble;
  }
  if (KIND_CLASS[kind]) classes.push(KIND_CLASS[kind]);
  if (kind === 'text' && isEmojiOnly(record.content)) classes.push('is-emoji-only');
  if (kind === 'webapp' && /iniciado una partida/i.test(record.content)) classes.push('is-game-start');
  const authored = ctx.isGroup() && !own;
  if (authored) classes.push('is-group-received');
  bubble.className = classes.join(' ');

  if (record.bubble_theme) applyMessageTheme(bubble, record.bubble_theme, own);

  const body = bodySkeleton();
  const main = body.firstChild;
  if (authored) {
    const { avatar, label } = authorDecorations(record, ctx.lazy);
    bubble.append(avatar);
    body.insertBefore(label, main);
  }
  if (record.parent_message_id !== null && record.parent_message_id !== undefined && record.parent_message_id !== '') {
    body.insertBefore(quoteNode(record, ctx.scrollToMessage), main);
  }
  main.append(mainContent(record, kind, ctx, bubble, scrollOnLoad));
  body.lastChild.textContent = timeText(record);
  bubble.append(body);

  bubble.querySelectorAll('dotlottie-player').forEach((player) => ctx.onAnimatedEmoji?.(player));
  if (Array.isArray(record.reactions) && record.reactions.length) {
    ctx.hooks?.updateMessageReactionsUI?.(record.message_id, record.reactions, bubble);
  }
  ctx.hooks?.addInteractionHandlers?.(bubble);
  return bubble;
}

/** Shows the real time of a confirmed bubble. */
export function showBubbleTime(bubble, record) {
  const time = bubble.querySelector(':scope > .message-content > .msg-time');
  if (time) time.textContent = formatMessageTime(record.created_at);
}
