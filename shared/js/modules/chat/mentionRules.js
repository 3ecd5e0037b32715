// Whether a message mentions the signed-in user: by id, "all", one of the user's roles in the
// group, or by answering one of the user's messages.
import { sameId } from './rooms.js';

const ROLE_MENTION = /\[R:(\d+):/g;

/** The user's role ids in a group, stored under "roles_group_" + group id. */
export function storedRoleIds(groupId) {
  try {
    const list = JSON.parse(localStorage.getItem(`roles_group_${groupId}`) || '[]');
    return Array.isArray(list) ? list.map(String) : [];
  } catch {
    return [];
  }
}

/**
 * ctx: {myId, groupId (groups only), roleIds (optional; read from storage in groups)}.
 */
export function mentionsUser(message, { myId, groupId = null, roleIds } = {}) {
  if (!message || sameId(message.sender_id, myId)) return false;
  const content = String(message.content ?? '');
  if (content.includes(`[M:${myId}:`) || content.includes('[M:all:')) return true;
  if (groupId !== null && groupId !== undefined) {
    const mine = new Set((roleIds ?? storedRoleIds(groupId)).map(String));
    for (const match of content.matchAll(ROLE_MENTION)) if (mine.has(match[1])) return true;
  }
  return sameId(message.parent_author_id, myId);
}
