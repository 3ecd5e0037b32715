// Live updates of the list: each realtime event changes the one row it concerns. A row an event
// needs but that is missing makes the list reload its first page; archived rows ignore events.
import {
  setPreview, setTime, setMention, setUnread, unreadCount, setReadMarks, setLastMessage, setName, setGroupPicture,
  setArchived, markSeen, prefixFor, highlight,
} from './rows.js';
import { createTyping } from './typing.js';
import { getFormattedSnippet, buildReactionContent } from '../chat/snippet.js';
import { mentionsUser } from '../chat/mentionRules.js';
import { sameId, isUsableId } from '../chat/rooms.js';
import { t } from '../i18n/engine.js';

export const LIST_EVENTS = [
  'receive_message', 'receive_media_relay', 'messages_read_update', 'group_read_update', 'group_read_confirmed_locally',
  'user_typing_update', 'receive_reaction', 'group_details_updated', 'permissions_updated',
];

const has = (value) => value !== null && value !== undefined && value !== '';

/** The group id of a message record ("group_id", else its "group_" room), or null. */
export function groupOf(record) {
  if (has(record.group_id)) return String(record.group_id);
  const room = String(record.roomName ?? record.room_name ?? '');
  return room.startsWith('group_') ? room.slice('group_'.length) : null;
}

/** The other user of a direct room "a-b", or null. */
export function partnerInRoom(roomName, myId) {
  const parts = String(roomName ?? '').split('-');
  if (parts.length !== 2 || !parts.every(isUsableId)) return null;
  if (sameId(parts[0], myId)) return parts[1];
  if (sameId(parts[1], myId)) return parts[0];
  return null;
}

/** Which row a message record belongs to: {type, id}, or null when it cannot be told. */
export function rowOfMessage(record, myId) {
  const groupId = groupOf(record);
  if (groupId) return { type: 'group', id: groupId };
  const own = sameId(record.sender_id, myId);
  const partner = own ? (has(record.receiver_id) ? record.receiver_id : partnerInRoom(record.roomName, myId)) : record.sender_id;
  return isUsableId(partner) && !sameId(partner, myId) ? { type: 'user', id: String(partner) } : null;
}

/** The preview content of one relayed media item. */
export function relayPreviewContent(item) {
  if (item.type === 'AUDIO') return `[AUDIO_V1:temp_P_${item.duration || '0:00'}_P_0]`;
  return `[MEDIA_${item.type}:temp_P_${item.lqPreview || ''}]`;
}

/**
 * Listens on `socket` for the list's events. `list` = {view, reload, myId}. Returns the
 * handlers by event name (tests call them directly).
 */
export function attachRealtime(socket, { view, reload, myId }) {
  const typing = createTyping();

  // The row of an event that may act on it; a missing one reloads the list.
  function activeRow(type, id) {
    if (!isUsableId(id)) return null;
    const row = view.find(type, id);
    if (!row) {
      reload();
      return null;
    }
    return row.dataset.active === 'false' ? null : row;
  }

  function applyMessage(record, content) {
    const target = rowOfMessage(record, myId);
    if (!target) return reload();
    const row = activeRow(target.type, target.id);
    if (!row) return;
    const own = sameId(record.sender_id, myId);
    const isGroup = target.type === 'group';
    const messageId = has(record.message_id) ? String(record.message_id) : '';
    // Every item of an album arrives as an event of its own: count the message once.
    const repeated = messageId !== '' && row.dataset.lastMessageId === messageId;
    if (!own && mentionsUser({ ...record, content }, { myId, groupId: isGroup ? target.id : null, roleIds: view.roleIdsOf(target.id) })) {
      setMention(row, true);
    }
    typing.clear(row);
    row.classList.remove('is-seen');
    setReadMarks(row, []);
    if (!own && !repeated) highlight(row);
    setLastMessage(row, String(record.sender_id ?? ''), messageId);
    const prefix = prefixFor({ content, senderId: record.sender_id, senderName: record.username, isGroup }, myId);
    setPreview(row, prefix, getFormattedSnippet(content, isGroup));
    setTime(row, t('time_now'), Date.now());
    if (!own && !repeated) setUnread(row, unreadCount(row) + 1);
    view.moveToTop(row);
  }

  const handlers = {
    receive_message(record = {}) {
      applyMessage(record, String(record.content ?? ''));
    },

    receive_media_relay(item = {}) {
      if (!item.isNew) return;
      applyMessage(item, relayPreviewContent(item));
    },

    messages_read_update({ readerId, readerAvatar, lastReadId, roomName } = {}) {
      if (sameId(readerId, myId)) {
        const partner = partnerInRoom(roomName, myId);
        const row = partner ? view.find('user', partner) : null;
        if (row && row.dataset.active !== 'false') setUnread(row, 0);
        return;
      }
      const row = activeRow('user', readerId);
      if (!row) return;
      if (!sameId(row.dataset.lastSender, myId)) return;
      if (Number(lastReadId) < Number(row.dataset.lastMessageId)) return;
      setUnread(row, 0);
      markSeen(row, readerId, readerAvatar);
    },

    group_read_update({ group_id: groupId, reads } = {}) {
      const row = activeRow('group', groupId);
      if (!row) return;
      const last = Number(row.dataset.lastMessageId);
      const readers = (Array.isArray(reads) ? reads : [])
        .filter((r) => !sameId(r.readerId ?? r.id, myId) && !sameId(r.readerId ?? r.id, row.dataset.lastSender))
        .filter((r) => Number(r.lastReadId ?? r.last_read_message_id) >= last)
        .map((r) => ({ id: r.readerId ?? r.id, avatar: r.readerAvatar ?? r.avatar }));
      setReadMarks(row, readers);
    },

    group_read_confirmed_locally({ group_id: groupId } = {}) {
      const row = activeRow('group', groupId);
      if (row) setUnread(row, 0);
    },

    user_typing_update({ userId, username, group_id: groupId, isTyping } = {}) {
      if (sameId(userId, myId)) return;
      const row = has(groupId) ? view.find('group', groupId) : view.find('user', userId);
      if (!row || row.dataset.active === 'false') return;
      typing.update(row, { userId, username, isTyping: Boolean(isTyping), isGroup: has(groupId) });
    },

    receive_reaction(data = {}) {
      const { isGroup, groupId, senderIdOfMsg, reactorId, reactorName, msgReceiverId, emoji, messageText, roomName } = data;
      if (isGroup && !sameId(senderIdOfMsg, myId)) return;
      let target;
      if (isGroup) target = { type: 'group', id: groupId };
      else if (sameId(reactorId, myId)) {
        // The other person of the conversation: whoever of sender and receiver is not oneself.
        const other = sameId(senderIdOfMsg, myId) ? msgReceiverId : senderIdOfMsg;
        target = { type: 'user', id: isUsableId(other) ? other : partnerInRoom(roomName, myId) };
      } else target = { type: 'user', id: reactorId };
      const row = activeRow(target.type, target.id);
      if (!row) return;
      const content = buildReactionContent({ emoji, reactor: reactorName, text: messageText });
      typing.clear(row);
      setPreview(row, '', getFormattedSnippet(content, Boolean(isGroup)));
      setTime(row, t('time_now'), Date.now());
      view.moveToTop(row);
      highlight(row);
    },

    group_details_updated({ groupId, name, photoUrl } = {}) {
      const row = activeRow('group', groupId);
      if (!row) return;
      if (name) setName(row, String(name));
      if (photoUrl !== undefined) setGroupPicture(row, photoUrl);
      highlight(row);
    },

    permissions_updated({ userId, groupId, isKicked } = {}) {
      if (!isKicked || !sameId(userId, myId)) return;
      const row = view.find('group', groupId);
      if (!row) return;
      typing.clear(row, { restore: true });
      setArchived(row, true);
    },
  };

  for (const event of LIST_EVENTS) {
    const handler = handlers[event];
    socket.on(event, (payload) => {
      try {
        handler(payload || {});
      } catch (err) {
        console.error(`❌ [ChatList] Error en ${event}:`, err);
      }
    });
  }
  return handlers;
}
