// Member identities: the current name colour and role icon of every member, applied to the
// bubbles, quotes and reply bar already on screen.
import { apiFetch } from '../../api.js';
import { getRecord, setRecord } from '../render/record.js';
import { restyleAuthorLabel } from '../render/decorations.js';

/** deps: {state, container, replyMode, hooks} */
export function createMemberIdentities(deps) {
  function apply(identities = {}) {
    for (const bubble of deps.container.querySelectorAll('.message-bubble')) {
      const record = getRecord(bubble);
      if (!record) continue;
      const own = identities[String(record.sender_id)];
      if (own) {
        record.author_color = own.color ?? null;
        record.author_icon = own.icon ?? null;
        restyleAuthorLabel(bubble.querySelector('.author-label'), own.color, own.icon);
      }
      const parent = record.parent_author_id !== undefined && record.parent_author_id !== null ? identities[String(record.parent_author_id)] : null;
      if (parent) {
        record.parent_author_color = parent.color ?? null;
        record.parent_author_icon = parent.icon ?? null;
        restyleAuthorLabel(bubble.querySelector('.quote-author'), parent.color, parent.icon);
      }
      if (own || parent) setRecord(bubble, record);
    }
    for (const [userId, identity] of Object.entries(identities)) deps.replyMode.restyleAuthor(userId, identity.color, identity.icon);
    deps.hooks.restyleRolePlay?.(deps.container);
  }

  async function refresh() {
    try {
      const res = await apiFetch(`/api/chat/groups/${encodeURIComponent(deps.state.groupId)}/member-identity`);
      if (res?.identities && typeof res.identities === 'object') apply(res.identities);
    } catch (err) {
      console.warn('[Chat] Identidades de miembros no disponibles:', err?.message || err);
    }
  }

  return { refresh, apply };
}
