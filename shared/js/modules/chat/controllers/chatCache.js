// The local cache of a direct conversation ("chat_cache_" + own id + "_" + partner id): shown at
// once when the page opens, rewritten after each history load, extended by each confirmed or
// received message. Never for groups or match rooms.
import { ChatCache } from '../../api.js';
import { getRecord, isTemporaryId } from '../render/record.js';

const REWRITE_LIMIT = 100;

export function createChatCache(state, myId) {
  const enabled = () => state.kind === 'direct';

  function read() {
    return enabled() ? ChatCache.get(myId, state.partnerId) || [] : [];
  }

  /** Adds a confirmed record (stored as read); a record already cached is left alone. */
  function add(record) {
    if (!enabled() || !record || isTemporaryId(record.message_id)) return;
    const list = read();
    if (list.some((r) => String(r.message_id) === String(record.message_id))) return;
    const { mediaBlob, mediaItems, roomName, ...kept } = record;
    list.push({ ...kept, is_read: true });
    ChatCache.set(myId, state.partnerId, list);
  }

  function remove(messageId) {
    if (!enabled()) return;
    const list = read();
    const kept = list.filter((r) => String(r.message_id) !== String(messageId));
    if (kept.length !== list.length) ChatCache.set(myId, state.partnerId, kept);
  }

  /** Rewrites the cache from the bubbles on screen: real ids only, the last 100, read. */
  function rewriteFrom(container) {
    if (!enabled()) return;
    const records = [...container.querySelectorAll('.message-bubble')]
      .map(getRecord)
      .filter((r) => r && !isTemporaryId(r.message_id))
      .slice(-REWRITE_LIMIT)
      .map(({ mediaItems, roomName, ...r }) => ({ ...r, is_read: true }));
    ChatCache.set(myId, state.partnerId, records);
  }

  /** Forgets the conversation ("chat_cleared"). */
  function clear() {
    localStorage.removeItem(`chat_cache_${myId}_${state.partnerId}`);
    localStorage.removeItem(`chat_cache_${state.roomName}`);
  }

  return { read, add, remove, rewriteFrom, clear };
}
