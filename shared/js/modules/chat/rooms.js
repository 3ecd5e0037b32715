// Which conversation a page shows, and the realtime room it lives in.
//   direct: the two user ids as text, sorted in text order and joined by "-" (3 and 116 → "116-3")
//   group:  "group_" + group id
//   match:  the room the match search handed over

/** The room of a direct conversation. */
export function directRoomName(a, b) {
  return [String(a), String(b)].sort().join('-');
}

export function groupRoomName(groupId) {
  return `group_${groupId}`;
}

/** False for a missing id and for the texts "undefined" and "null". */
export function isUsableId(id) {
  if (id === null || id === undefined) return false;
  const value = String(id).trim();
  return value !== '' && value !== 'undefined' && value !== 'null';
}

/** Ids are numbers on the backend and compared as text everywhere in the interface. */
export function sameId(a, b) {
  return isUsableId(a) && isUsableId(b) && String(a) === String(b);
}

/**
 * The conversation of a "chat.html" query: a group exactly when it has `groupId` and no `userId`
 * (a direct conversation opened from a notification may carry a `groupId` too).
 * → {kind: "group"|"direct"|"match"|null, groupId, partnerId, roomName, hash, scrollTo, embedded}
 */
export function resolveConversation(search, myId) {
  const params = search instanceof URLSearchParams ? search : new URLSearchParams(search || '');
  const userId = params.get('userId');
  const groupId = params.get('groupId');
  const base = {
    hash: params.get('hash') || null,
    scrollTo: params.get('scrollTo') || null,
    embedded: params.has('embed'),
    watchSession: params.get('watchSession') || null,
  };
  if (isUsableId(groupId) && !isUsableId(userId)) {
    return { ...base, kind: 'group', groupId: String(groupId), partnerId: null, roomName: groupRoomName(groupId) };
  }
  if (!isUsableId(userId)) return { ...base, kind: null, groupId: null, partnerId: null, roomName: null };
  const isMatch = params.get('isMatch') === 'true' && isUsableId(params.get('roomId'));
  return {
    ...base,
    kind: isMatch ? 'match' : 'direct',
    groupId: null,
    partnerId: String(userId),
    roomName: isMatch ? params.get('roomId') : directRoomName(myId, userId),
    expiresAt: isMatch ? Number(params.get('expiresAt')) || null : null,
  };
}
