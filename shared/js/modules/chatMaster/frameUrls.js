// The addresses of the chat master's framed pages, from a "chat:open" payload. Payloads come from
// other documents: only a conversation kind and ids made of digits are accepted.
const ID = /^[1-9]\d{0,15}$/;
const KINDS = Object.freeze(Object.assign(Object.create(null), { user: 'userId', group: 'groupId' }));

/** {id, type, scrollTo} with checked values, or null when the payload cannot open anything. */
export function readOpenPayload(payload) {
  if (!payload || typeof payload !== 'object') return null;
  const id = String(payload.id ?? '');
  const type = String(payload.type ?? '');
  if (!ID.test(id) || !KINDS[type]) return null;
  const scrollTo = ID.test(String(payload.scrollTo ?? '')) ? String(payload.scrollTo) : null;
  return { id, type, scrollTo };
}

/** "chat.html?embed=1&groupId=" or "&userId=" + id, plus "&scrollTo=" + id when given. */
export function conversationUrl({ id, type, scrollTo }) {
  const params = new URLSearchParams({ embed: '1', [KINDS[type]]: id });
  if (scrollTo) params.set('scrollTo', scrollTo);
  return `chat.html?${params}`;
}

/** "group_info.html?embed=1&groupId=" or "&userId=" + id. */
export function infoUrl({ id, type }) {
  return `group_info.html?${new URLSearchParams({ embed: '1', [KINDS[type]]: id })}`;
}

export const LIST_URL = 'chat_list.html?embed=1';
