// The renderer of a conversation: builds bubbles into the message list, appends live ones,
// keeps runs grouped, and hands out the media helpers the relay uses.
import { createQuickMessageNode, showBubbleTime } from './render/bubble.js';
import { refreshAllMessageGroups, refreshTail } from './render/grouping.js';
import { findBubble, getRecord, isTemporaryId } from './render/record.js';
import { dayKey, dateSeparator } from './render/list.js';
import {
  injectMediaIntoElement, updateAlbumProgress, updateIndividualMedia, updateMosaicCell,
} from './render/mediaView.js';
import { openMediaLightbox } from './lightbox.js';
import { stopAndDestroyAudio, stopActiveAudioForMessage } from './audioPlayer.js';
import { mentionsUser } from './mentionRules.js';
import { t } from '../i18n/engine.js';

const NEAR_BOTTOM_PX = 100;
const LOTTIE_URL = new URL('../../../libs/dotlottie/dotlottie-player.mjs', import.meta.url).href;
let lottieLoading = null;

function ensureLottie() {
  if (customElements.get('dotlottie-player')) return;
  lottieLoading ??= import(LOTTIE_URL).catch((err) => console.warn('[Chat] Reproductor de animaciones no disponible:', err?.message || err));
}

/**
 * deps: {container, state, myId, lazy, relay, hooks, showToast, requestRelay, scrollToBottom,
 *        scrollToMessage, isNearBottom, cacheRecord, mentions}
 */
export function createRenderer(deps) {
  const { container } = deps;

  const ctx = {
    myId: deps.myId,
    isGroup: () => String(deps.state.roomName || '').startsWith('group_'),
    lazy: deps.lazy,
    relay: deps.relay,
    hooks: deps.hooks,
    showToast: (...args) => deps.showToast?.(...args),
    requestRelay: (mediaId) => deps.requestRelay?.(mediaId),
    scrollToBottom: () => deps.scrollToBottom?.(),
    scrollToMessage: (id) => deps.scrollToMessage?.(id),
    openLightbox: openMediaLightbox,
    lastBubble: () => lastBubble(),
    onAnimatedEmoji(player) {
      ensureLottie();
      deps.lazy?.observeAnimation(player);
      deps.hooks?.checkEmojiColour?.(player);
    },
  };

  function lastBubble() {
    const bubbles = container.getElementsByClassName('message-bubble');
    return bubbles.length ? bubbles[bubbles.length - 1] : null;
  }

  function build(record, scrollOnLoad = false, previous) {
    return createQuickMessageNode(record, scrollOnLoad, previous, ctx);
  }

  function typingIndicator() {
    const indicator = deps.hooks?.getTypingIndicatorEl?.();
    return indicator && indicator.parentNode === container ? indicator : null;
  }

  function insert(node) {
    const indicator = typingIndicator();
    if (indicator) container.insertBefore(node, indicator);
    else container.append(node);
  }

  /** Adds a bubble at the end of the list (before the typing indicator). */
  function appendMessage(record, scrollToBottom = true) {
    if (!record || record.message_id === undefined || record.message_id === null) return null;
    if (findBubble(record.message_id)) return null;
    const wasNearBottom = deps.isNearBottom?.() ?? true;
    const previous = lastBubble();
    const day = dayKey(record.created_at);
    const lastDay = previous ? dayKey(previous.dataset.createdAt) : null;
    if (day && day !== lastDay) insert(dateSeparator(record.created_at));
    const bubble = build(record, scrollToBottom, previous);
    bubble.classList.add('is-new');
    insert(bubble);
    const own = String(record.sender_id) === String(deps.myId);
    if (!own) deps.hooks?.observeUnread?.(bubble);
    if (previous) refreshTail(container);
    if (!isTemporaryId(record.message_id)) deps.cacheRecord?.(record);
    if (!wasNearBottom && mentionsUser(record, mentionContext())) deps.mentions?.push(record.message_id);
    if (scrollToBottom) deps.scrollToBottom?.();
    return bubble;
  }

  function mentionContext() {
    return { myId: deps.myId, groupId: deps.state.groupId ?? null };
  }

  // Clicks on custom emojis inside bubbles open their collection (pickers), unless it is private.
  container.addEventListener('click', (event) => {
    const emoji = event.target.closest?.('.message-bubble .inline-emoji');
    if (!emoji) return;
    const bubble = emoji.closest('.message-bubble');
    const record = getRecord(bubble) || {};
    const own = bubble.classList.contains('sent');
    const pack = record.emoji_pack;
    if (own || (pack && Array.isArray(pack.emojis) && pack.emojis.length && !pack.isPrivate)) {
      window.dispatchEvent(new CustomEvent('requestOpenEmojiPack', { detail: { file: emoji.dataset.file, pack: pack || null, isOwn: own } }));
    } else {
      deps.showToast?.(t('private_collection'), 'info');
    }
  });

  return {
    build,
    appendMessage,
    createQuickMessageNode: (record, scrollOnLoad, previous) => build(record, scrollOnLoad, previous),
    refreshAllMessageGroups: () => refreshAllMessageGroups(container),
    showBubbleTime,
    updateMosaicCell,
    updateIndividualMedia,
    updateAlbumProgress,
    injectMediaIntoElement,
    openMediaLightbox,
    stopAndDestroyAudio,
    stopActiveAudioForMessage,
    lastBubble,
  };
}
