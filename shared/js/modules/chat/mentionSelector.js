// The mention selector of group conversations: "@" and a few letters before the cursor open a
// list of matching members, roles and "Todos"; choosing one puts a mention chip into the box.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { safeColour } from './inlineMarkup.js';
import { roleIconNode, avatarNode } from './render/decorations.js';
import { registerChatFeature } from './controllers/chatHooks.js';
import { sameId } from './rooms.js';
import { t } from '../i18n/engine.js';

const TRIGGER = /(^|[\s\u00A0\u200B])@([\p{L}\p{N}_]*)$/u;
const EVERYONE_WORDS = ['todos', 'all'];
const MAX_ENTRIES = 8;

/** The entries for a query: "Todos", members other than oneself, roles. */
export function mentionMatches(query, { members = [], roles = [], myId }) {
  const q = String(query || '').toLowerCase();
  const out = [];
  if (!q || EVERYONE_WORDS.some((w) => w.includes(q))) out.push({ kind: 'all', id: 'all', name: t('mention_everyone') });
  for (const m of members) {
    if (sameId(m.id, myId) || !String(m.username || '').toLowerCase().includes(q)) continue;
    out.push({ kind: 'member', id: m.id, name: m.username, picture: m.profile_pic_url });
  }
  for (const r of roles) {
    if (!String(r.name || '').toLowerCase().includes(q)) continue;
    out.push({ kind: 'role', id: r.id, name: r.name, color: r.color, icon: r.icon_url });
  }
  return out.slice(0, MAX_ENTRIES);
}

/** A mention chip for the message box. */
export function mentionChip(entry) {
  const chip = el('span', {
    className: `mention-chip${entry.kind === 'role' ? ' role-mention' : ''}`,
    contentEditable: 'false',
    dataset: entry.kind === 'role'
      ? { roleId: entry.id, name: entry.name, color: safeColour(entry.color) || '#8A2BE2' }
      : { userId: entry.id, name: entry.name },
  }, `@${entry.name}`);
  if (entry.kind === 'role' && safeColour(entry.color)) chip.style.color = safeColour(entry.color);
  return chip;
}

/** deps: {state, myId, input: {element}, elements: {page}} */
export function initMentionSelector(deps) {
  const box = deps.input.element;
  const footer = box.closest('.chat-footer') || box.parentElement;
  const popup = el('div', { className: 'mention-popup', hidden: true, attrs: { role: 'listbox' } });
  footer.prepend(popup);
  let members = [];
  let roles = [];
  let entries = [];
  let active = 0;
  let match = null; // {node, start, end}

  const groupId = encodeURIComponent(deps.state.groupId);
  const ready = Promise.all([
    apiFetch(`/api/chat/groups/details/${groupId}`).then((r) => { members = Array.isArray(r?.members) ? r.members : []; }).catch(() => {}),
    apiFetch(`/api/chat/groups/${groupId}/roles`).then((r) => { roles = Array.isArray(r?.roles) ? r.roles : []; }).catch(() => {}),
  ]);

  function close() {
    popup.hidden = true;
    popup.replaceChildren();
    entries = [];
    match = null;
  }

  function draw() {
    popup.replaceChildren(...entries.map((entry, i) => {
      const row = el('button', { type: 'button', className: `mention-option${i === active ? ' is-active' : ''}`, attrs: { role: 'option' } });
      if (entry.kind === 'member') {
        row.append(avatarNode({ path: entry.picture, id: entry.id, size: 28, padding: 4, className: 'mention-avatar' }),
          el('span', { className: 'mention-name' }, entry.name), el('span', { className: 'mention-tag' }, `@${String(entry.name).toLowerCase()}`));
      } else if (entry.kind === 'role') {
        const name = el('span', { className: 'mention-name' }, entry.name);
        if (safeColour(entry.color)) name.style.color = safeColour(entry.color);
        row.append(roleIconNode(entry.icon) || el('span', { className: 'mention-hash' }, '#'), name, el('span', { className: 'mention-tag' }, t('mention_role_tag')));
      } else {
        row.append(el('span', { className: 'mention-hash' }, '@'), el('span', { className: 'mention-name' }, entry.name), el('span', { className: 'mention-tag' }, '@All'));
      }
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        choose(i);
      });
      return row;
    }));
    popup.hidden = entries.length === 0;
  }

  function choose(index) {
    const entry = entries[index];
    if (!entry || !match) return close();
    const range = document.createRange();
    range.setStart(match.node, match.start);
    range.setEnd(match.node, match.end);
    range.deleteContents();
    const chip = mentionChip(entry);
    const space = document.createTextNode('\u00A0');
    const fragment = document.createDocumentFragment();
    fragment.append(chip, space);
    range.insertNode(fragment);
    const caret = document.createRange();
    caret.setStartAfter(space);
    caret.collapse(true);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(caret);
    close();
    deps.input.updateInputIcons?.();
  }

  async function update() {
    const selection = window.getSelection();
    if (!selection?.rangeCount || !selection.isCollapsed) return close();
    const { startContainer: node, startOffset: offset } = selection.getRangeAt(0);
    if (node.nodeType !== 3 || !box.contains(node)) return close();
    const found = TRIGGER.exec(node.nodeValue.slice(0, offset));
    if (!found) return close();
    const query = found[2];
    match = { node, start: offset - query.length - 1, end: offset };
    await ready;
    entries = mentionMatches(query, { members, roles, myId: deps.myId });
    active = 0;
    draw();
  }

  box.addEventListener('input', update);
  box.addEventListener('keydown', (event) => {
    if (popup.hidden || !entries.length) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      active = (active + (event.key === 'ArrowDown' ? 1 : entries.length - 1)) % entries.length;
      draw();
    } else if (event.key === 'Enter' || event.key === 'Tab') {
      choose(active);
    } else if (event.key === 'Escape') {
      close();
    } else {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  box.addEventListener('blur', () => setTimeout(close, 150));

  return { close, update, ready };
}

registerChatFeature('mentionSelector', initMentionSelector);
