// Loading a conversation: the cached records at once, then the first page from the backend, then
// older pages while the user scrolls up. Lists are built off-screen and swapped in at once.
import { apiFetch } from '../../api.js';
import { buildList, dayKey, RECENT_BUBBLES } from '../render/list.js';
import { refreshAllMessageGroups } from '../render/grouping.js';
import { findBubble, isTemporaryId, getRecord } from '../render/record.js';
import { mentionsUser } from '../mentionRules.js';
import { isUsableId, sameId } from '../rooms.js';

export const PAGE_SIZE = 100;
const JOIN_AFTER_LOAD_MS = 1000;

/**
 * deps: {state, myId, container, renderer, scroll, mentions, header, cache, lazy, hooks}
 */
export function createHistory(deps) {
  const { state, container } = deps;
  const isGroup = () => state.kind === 'group';

  function historyPath(offset, limit = PAGE_SIZE) {
    const id = isGroup() ? state.groupId : state.partnerId;
    if (!isUsableId(id)) return null;
    const base = isGroup() ? `/api/chat/history/group/${encodeURIComponent(id)}` : `/api/chat/history/${encodeURIComponent(id)}`;
    return `${base}?limit=${limit}&offset=${offset}`;
  }

  function unreadRule(ownReadPosition) {
    if (isGroup() && ownReadPosition !== null && ownReadPosition !== undefined) {
      return (m) => Number(m.message_id) > Number(ownReadPosition) && !sameId(m.sender_id, deps.myId);
    }
    if (!isGroup()) return (m) => sameId(m.sender_id, state.partnerId) && m.is_read === false;
    return () => false;
  }

  function register(result) {
    const mentionCtx = { myId: deps.myId, groupId: isGroup() ? state.groupId : null };
    for (const { record, bubble } of result.unread) {
      deps.hooks.observeUnread?.(bubble);
      if (mentionsUser(record, mentionCtx)) deps.mentions.push(record.message_id);
    }
  }

  // Bubbles drawn while the page was loading (pending sends, live messages) that the fresh list
  // does not contain stay after it, so nothing on screen is lost by the swap.
  function carriedOver(ids) {
    return [...container.querySelectorAll('.message-bubble')].filter((bubble) => {
      const record = getRecord(bubble);
      if (!record || ids.has(String(record.message_id))) return false;
      return isTemporaryId(record.message_id) || state.shownIds.has(String(record.message_id)) || bubble.dataset.live === '1';
    });
  }

  /** Draws a whole list in place of the current one. */
  function renderMessagesList(messages, shouldScroll, ownReadPosition = null) {
    if (!Array.isArray(messages) || !messages.length) return;
    const isUnread = unreadRule(ownReadPosition);
    const result = buildList(messages, {
      isUnread, recent: RECENT_BUBBLES, build: (record, previous) => deps.renderer.build(record, false, previous),
    });
    deps.scroll.setUnreadCount(result.unread.length);
    deps.mentions.resetUnreadMentions();
    register(result);
    const keep = carriedOver(new Set(messages.map((m) => String(m.message_id))));
    deps.lazy.forget(container);
    container.replaceChildren(result.fragment, ...keep);
    deps.hooks.restyleRolePlay?.(container);
    refreshAllMessageGroups(container);
    deps.mentions.updateMentionButtonUI();
    if (state.isManualScrolling) return;
    const divider = container.querySelector('.unread-divider');
    if (divider) deps.scroll.centre(divider, false);
    else if (shouldScroll) deps.scroll.scrollToBottom();
  }

  async function request(path) {
    try {
      return await apiFetch(path);
    } catch {
      return null;
    }
  }

  /** Reloads the conversation from the start. */
  async function fetchChatHistory() {
    state.currentOffset = 0;
    state.hasMoreMessages = true;
    state.isLoadingMore = false;
    state.shownIds.clear();
    state.typingUsers.clear();
    deps.hooks.clearTypingIndicator?.();
    container.dataset.ready = '1';
    deps.lazy.pause();
    try {
      if (state.kind === 'direct') {
        const cached = deps.cache.read();
        if (cached.length) {
          renderMessagesList(cached, true);
          deps.scroll.scrollToBottom();
        }
      }
      const path = historyPath(0);
      const [history, profile, reads, info] = await Promise.all([
        path ? apiFetch(path).catch((err) => {
          console.error('❌ Error silencioso en historial:', err?.message || err);
          return null;
        }) : null,
        isGroup() ? null : request(`/api/user/profile/${encodeURIComponent(state.partnerId)}`),
        isGroup() ? request(`/api/chat/groups/reads/${encodeURIComponent(state.groupId)}`) : null,
        isGroup() ? request(`/api/chat/groups/info/${encodeURIComponent(state.groupId)}`) : null,
      ]);
      let ownRead = null;
      if (history?.success) {
        const messages = Array.isArray(history.messages) ? history.messages : [];
        state.hasMoreMessages = Boolean(history.hasMore);
        state.currentOffset += messages.length;
        if (isGroup()) {
          const readList = Array.isArray(reads?.reads) ? reads.reads : [];
          ownRead = readList.find((r) => sameId(r.readerId, deps.myId))?.lastReadId ?? 0;
          renderMessagesList(messages, true, ownRead);
          deps.hooks.updateGroupReadReceipts?.(readList);
        } else {
          renderMessagesList(messages, true);
        }
      }
      if (isGroup()) {
        deps.header.drawGroup(info?.group);
      } else if (profile?.data) {
        deps.header.drawPartner(profile.data);
        deps.headerStatus.updateHeaderStatus(profile.data);
        deps.hooks.showDirectReadPosition?.(container, profile.data);
      }
      if (state.kind === 'direct' && history?.success) deps.cache.rewriteFrom(container);
      const divider = container.querySelector('.unread-divider');
      if (!state.isManualScrolling) {
        if (divider) deps.scroll.centre(divider, false);
        else deps.scroll.scrollToBottom();
      }
    } catch (err) {
      console.error('❌ Error silencioso en historial:', err);
    } finally {
      deps.lazy.resume();
      deps.scroll.signalScroll();
      container.dataset.loads = String(Number(container.dataset.loads || 0) + 1);
      setTimeout(() => {
        if (state.socket?.connected) state.socket.emit('join_room', state.roomName);
      }, JOIN_AFTER_LOAD_MS);
    }
  }

  /** The next older page, prepended without moving what the reader sees. */
  async function loadMessages() {
    if (state.isLoadingMore || !state.hasMoreMessages) return;
    const path = historyPath(state.currentOffset);
    if (!path) {
      console.warn('⚠️ [Chat] Sin id válido para cargar mensajes antiguos.');
      return;
    }
    state.isLoadingMore = true;
    try {
      const res = await apiFetch(path);
      if (!res?.success) return;
      const batch = (Array.isArray(res.messages) ? res.messages : []).filter((m) => !findBubble(m.message_id));
      state.hasMoreMessages = Boolean(res.hasMore);
      state.currentOffset += Array.isArray(res.messages) ? res.messages.length : 0;
      if (!batch.length) return;
      const result = buildList(batch, { build: (record, previous) => deps.renderer.build(record, false, previous) });
      const before = container.scrollHeight;
      const top = container.scrollTop;
      const firstSeparator = container.querySelector('.date-separator');
      if (firstSeparator && result.lastDay && firstSeparator.dataset.day === result.lastDay) firstSeparator.remove();
      deps.scroll.setProgrammaticScroll(true);
      container.prepend(result.fragment);
      container.scrollTop = top + (container.scrollHeight - before);
      deps.hooks.restyleRolePlay?.(container);
      refreshAllMessageGroups(container);
    } catch (err) {
      console.error('❌ [Chat] Error cargando mensajes antiguos:', err?.message || err);
    } finally {
      state.isLoadingMore = false;
    }
  }

  return { fetchChatHistory, loadMessages, renderMessagesList, historyPath, dayKey };
}
