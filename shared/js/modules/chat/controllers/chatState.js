// The state of one conversation page, shared by the chat modules through the controller.

export function createChatState({ roomName, partnerId, groupId, kind }) {
  return {
    kind, // "direct", "group" or "match"
    roomName,
    partnerId: partnerId ?? null,
    groupId: groupId ?? null,
    socket: null,
    currentReplyToId: null,
    replyAuthor: null,
    contextMenuTarget: null,
    shownIds: new Set(),
    typingUsers: new Map(),
    // scrolling and paging
    currentOffset: 0,
    hasMoreMessages: true,
    isLoadingMore: false,
    isManualScrolling: false,
    isProgrammaticScroll: false,
    unreadScrollCount: 0,
    // group membership
    isKicked: false,
    isGuest: false,
  };
}

export function isGroupState(state) {
  return String(state.roomName || '').startsWith('group_');
}
