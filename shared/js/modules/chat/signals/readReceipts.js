// Read marks: received messages are marked read once they are seen (85 % of the bubble inside the
// list), and every member's read position is drawn as small avatars under the last message they
// have read.
import { findBubble, getRecord, isTemporaryId } from '../render/record.js';
import { sameId } from '../rooms.js';
import { avatarStack } from './avatarStack.js';
import { t } from '../../i18n/engine.js';

export const READ_VISIBLE_RATIO = 0.85;
const THRESHOLDS = [0, 0.25, 0.5, 0.75, 0.8, READ_VISIBLE_RATIO, 0.9, 1];
const RETRY_WHILE_SUSPENDED_MS = 300;
const READER_AVATAR_PX = 25;
const READER_OVERLAP_PX = 12;
const READER_PADDING_PX = 4;

/**
 * Enough of a bubble is visible: 85 % of it, or, for a bubble taller than the list, 85 % of the
 * list's height (it can never show 85 % of itself).
 */
export function isSeen(entry) {
  if (!entry.isIntersecting && entry.intersectionRatio <= 0) return false;
  if (entry.intersectionRatio >= READ_VISIBLE_RATIO) return true;
  const rootHeight = entry.rootBounds?.height || 0;
  return rootHeight > 0 && entry.intersectionRect.height >= rootHeight * READ_VISIBLE_RATIO;
}

/** deps: the controller's dependencies ({state, myId, container, mentions, scroll}). */
export function startReadReceipts(deps) {
  const { state, container } = deps;
  const watched = new Map(); // bubble → message id
  const seenWhileSuspended = new Set();
  let retryTimer = null;

  const observer = typeof IntersectionObserver === 'function'
    ? new IntersectionObserver(onEntries, { root: container, threshold: THRESHOLDS })
    : null;

  const suspended = () => state.isProgrammaticScroll || (state.kind === 'group' && state.isGuest);

  function markRead(bubble) {
    const messageId = watched.get(bubble);
    if (messageId === undefined) return;
    stopWatching(bubble);
    deps.mentions?.removeUnreadMention?.(messageId);
    const socket = state.socket;
    if (socket?.connected) {
      socket.emit('mark_message_read', {
        messageId: Number(messageId),
        roomName: state.roomName,
        readerId: deps.myId,
        group_id: state.kind === 'group' ? Number(state.groupId) : null,
      });
    }
    deps.scroll?.decrementUnread?.();
  }

  function stopWatching(bubble) {
    watched.delete(bubble);
    seenWhileSuspended.delete(bubble);
    observer?.unobserve(bubble);
  }

  // The interface's own scrolling does not count as reading: what it showed is checked again
  // once it is over, if it is still in view.
  function retryLater() {
    if (retryTimer) return;
    retryTimer = setTimeout(() => {
      retryTimer = null;
      if (!seenWhileSuspended.size) return;
      if (state.isProgrammaticScroll) {
        retryLater();
        return;
      }
      if (suspended()) return;
      for (const bubble of [...seenWhileSuspended]) {
        if (bubble.isConnected && watched.has(bubble)) markRead(bubble);
        else seenWhileSuspended.delete(bubble);
      }
    }, RETRY_WHILE_SUSPENDED_MS);
  }

  function onEntries(entries) {
    for (const entry of entries) {
      const bubble = entry.target;
      if (!watched.has(bubble)) continue;
      if (!bubble.isConnected) {
        stopWatching(bubble);
        continue;
      }
      if (!isSeen(entry)) {
        seenWhileSuspended.delete(bubble);
        continue;
      }
      if (!suspended()) markRead(bubble);
      else {
        seenWhileSuspended.add(bubble);
        if (state.isProgrammaticScroll) retryLater();
      }
    }
  }

  /** Watches an unread received bubble until it is seen. */
  function observeUnread(bubble) {
    if (!observer || !bubble || watched.has(bubble)) return;
    const record = getRecord(bubble);
    const messageId = record?.message_id;
    if (messageId === undefined || messageId === null || isTemporaryId(messageId)) return;
    if (sameId(record.sender_id, deps.myId)) return;
    watched.set(bubble, String(messageId));
    observer.observe(bubble);
  }

  /** Redraws every read position: [{readerId, readerAvatar, lastReadId}], one's own ignored. */
  function updateGroupReadReceipts(reads) {
    container.querySelectorAll('.read-receipts').forEach((stack) => stack.remove());
    container.querySelectorAll('.message-bubble.has-read-receipts').forEach((b) => b.classList.remove('has-read-receipts'));
    const byMessage = new Map();
    for (const read of Array.isArray(reads) ? reads : []) {
      if (!read || sameId(read.readerId, deps.myId)) continue;
      const lastReadId = read.lastReadId ?? read.last_read_message_id;
      if (lastReadId === null || lastReadId === undefined || lastReadId === '') continue;
      const key = String(lastReadId);
      if (!byMessage.has(key)) byMessage.set(key, []);
      byMessage.get(key).push({ id: read.readerId, picture: read.readerAvatar });
    }
    for (const [messageId, readers] of byMessage) {
      const bubble = findBubble(messageId);
      if (!bubble || !container.contains(bubble)) continue;
      const stack = avatarStack(readers, { size: READER_AVATAR_PX, overlap: READER_OVERLAP_PX, padding: READER_PADDING_PX, className: 'read-receipts' });
      stack.title = t('read_by', { value: readers.length });
      stack.addEventListener('click', (event) => event.stopPropagation());
      bubble.classList.add('has-read-receipts');
      bubble.append(stack);
    }
  }

  /** A direct conversation: the partner has read up to the newest own message marked read. */
  function showDirectReadPosition(list = container, partner = null) {
    const own = list.querySelectorAll('.message-bubble.sent');
    for (let i = own.length - 1; i >= 0; i--) {
      const record = getRecord(own[i]);
      if (record?.is_read === true && !isTemporaryId(record.message_id)) {
        updateGroupReadReceipts([{ readerId: state.partnerId, readerAvatar: partner?.profile_pic_url, lastReadId: record.message_id }]);
        return;
      }
    }
  }

  const socket = state.socket;
  socket?.off?.('messages_read_update');
  socket?.on?.('messages_read_update', (payload = {}) => {
    if (state.kind === 'group' || !sameId(payload.readerId, state.partnerId)) return;
    updateGroupReadReceipts([payload]);
  });
  socket?.off?.('group_read_update');
  socket?.on?.('group_read_update', (payload = {}) => {
    if (state.kind !== 'group' || !sameId(payload.group_id, state.groupId)) return;
    updateGroupReadReceipts(payload.reads);
  });

  return { observeUnread, updateGroupReadReceipts, showDirectReadPosition, isWatching: (bubble) => watched.has(bubble) };
}
