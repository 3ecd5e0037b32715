// Realtime events of the conversation page's connection: live messages with the ownership and
// duplicate rules, confirmations, the media relay, deletions, clearing and the partner's status.
import { findBubble } from '../render/record.js';
import { sameId } from '../rooms.js';
import { t } from '../../i18n/engine.js';

const EVENTS = ['receive_message', 'message_confirmed', 'media_confirmed', 'message_rejected', 'receive_media_relay',
  'message_deleted', 'chat_cleared', 'friend_status_update', 'group_details_updated'];

/** deps: {state, myId, container, renderer, sender, relay, deletion, scroll, header, headerStatus, cache, input, hooks, showToast} */
export function installLiveEvents(socket, deps) {
  const { state } = deps;
  const isGroup = () => state.kind === 'group';

  function belongsHere(message) {
    if (isGroup()) return sameId(message.group_id, state.groupId);
    const group = message.group_id;
    return (group === null || group === undefined || group === '') && sameId(message.sender_id, state.partnerId);
  }

  function onReceiveMessage(message) {
    if (!message || state.isKicked) return;
    if (sameId(message.sender_id, deps.myId)) return;
    if (!belongsHere(message)) return;
    const id = String(message.message_id);
    if (state.shownIds.has(id) || findBubble(message.message_id)) return;
    state.shownIds.add(id);
    state.typingUsers.delete(String(message.sender_id));
    deps.hooks.onTypingChanged?.();
    const nearBottom = deps.scroll.isNearBottom();
    const bubble = deps.renderer.appendMessage(message, nearBottom);
    if (bubble) bubble.dataset.live = '1';
    if (!nearBottom) deps.scroll.incrementUnread();
  }

  // A message the backend refused stays visible, marked as not sent, with the reason.
  function onRejected({ tempId, message } = {}) {
    const bubble = findBubble(tempId);
    if (bubble) {
      bubble.classList.remove('pending');
      bubble.classList.add('is-failed');
      const time = bubble.querySelector('.msg-time');
      if (time) time.textContent = '⚠️';
    }
    if (message) deps.showToast(message, 'error');
  }

  function onCleared() {
    deps.container.replaceChildren();
    const notice = document.createElement('p');
    notice.className = 'chat-cleared-notice';
    notice.textContent = t('chat_deleted_notice');
    deps.container.append(notice);
    deps.cache.clear();
    deps.showToast(t('chat_cleared_toast'), 'info');
    deps.input.disable(t('chat_unavailable'));
  }

  const handlers = {
    receive_message: onReceiveMessage,
    message_confirmed: (payload) => deps.sender.handleMessageConfirmed(payload),
    media_confirmed: (payload) => deps.sender.handleMediaConfirmed(payload),
    message_rejected: onRejected,
    receive_media_relay: (payload) => deps.relay.handleReceive(payload),
    message_deleted: ({ messageId } = {}) => {
      deps.deletion.removeMessageFromDOM(messageId);
    },
    chat_cleared: onCleared,
    friend_status_update: (payload = {}) => {
      if (!isGroup() && sameId(payload.userId, state.partnerId)) deps.headerStatus.updateHeaderStatus(payload);
    },
    group_details_updated: (payload = {}) => {
      if (isGroup() && sameId(payload.groupId, state.groupId)) deps.header.applyGroupDetails(payload);
    },
  };
  for (const event of EVENTS) {
    socket.off(event);
    socket.on(event, handlers[event]);
  }
  return handlers;
}
