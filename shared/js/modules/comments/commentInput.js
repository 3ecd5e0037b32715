// The comment input: an editable area where "@" and word characters list matching users above
// it, pasted text stays plain (custom emoji tags become inline emojis), and the content is
// written out as inline markup for sending.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { mentionChip } from '../chat/mentionSelector.js';
import { pastedNodes } from '../chat/inputBox.js';
import { serializeBoxWithMentions } from '../chat/serializeInput.js';

const TRIGGER = /@([\p{L}\p{N}_]*)$/u;

/** The input's content as comment text: "[M:id:name]", "[E:file]", "\n"; trimmed. */
export const serializeComment = (box) => serializeBoxWithMentions(box);

/** The "@" run before the caret in the current text node: {node, start, end, query} or null. */
export function mentionQuery(selection, box) {
  if (!selection?.rangeCount || !selection.isCollapsed) return null;
  const { startContainer: node, startOffset: offset } = selection.getRangeAt(0);
  if (node.nodeType !== 3 || !box.contains(node)) return null;
  const found = TRIGGER.exec(node.nodeValue.slice(0, offset));
  if (!found) return null;
  return { node, start: offset - found[0].length, end: offset, query: found[1].toLowerCase() };
}

function caretAfter(node) {
  const range = document.createRange();
  range.setStartAfter(node);
  range.collapse(true);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}

/**
 * Wires `box` and the suggestion list `popup`. deps: {myId, onSubmit}. Returns {clear, focus,
 * serialize, insertNodes, closeSuggestions}.
 */
export function createCommentInput(box, popup, { myId, onSubmit } = {}) {
  let match = null;
  let seq = 0;

  function closeSuggestions() {
    popup.hidden = true;
    popup.replaceChildren();
    match = null;
  }

  function choose(user) {
    if (!match) return;
    const range = document.createRange();
    range.setStart(match.node, match.start);
    range.setEnd(match.node, match.end);
    range.deleteContents();
    const chip = mentionChip({ kind: 'member', id: user.id, name: user.username });
    const space = document.createTextNode('\u00A0');
    const fragment = document.createDocumentFragment();
    fragment.append(chip, space);
    range.insertNode(fragment);
    caretAfter(space);
    closeSuggestions();
  }

  function show(users) {
    if (!users.length) return closeSuggestions();
    popup.replaceChildren(...users.map((user) => {
      const img = el('img', { className: 'mention-suggestion-avatar', alt: '', width: 30, height: 30 });
      setAvatar(img, user.profile_pic_url, user.id, { padding: '5px' });
      const row = el('button', { type: 'button', className: 'mention-suggestion', attrs: { role: 'option' } }, img, el('span', {}, user.username ?? ''));
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        choose(user);
      });
      return row;
    }));
    popup.hidden = false;
  }

  async function onInput() {
    match = mentionQuery(window.getSelection(), box);
    if (!match) return closeSuggestions();
    const mine = ++seq;
    try {
      const res = await apiFetch(`/api/user/search?q=${encodeURIComponent(match.query)}`);
      if (mine !== seq || !match) return;
      const users = (Array.isArray(res?.users) ? res.users : []).filter((u) => String(u.id) !== String(myId));
      show(users);
    } catch (err) {
      console.warn('[Comments] Búsqueda de usuarios fallida:', err?.message || err);
      if (mine === seq) closeSuggestions();
    }
  }

  function insertNodes(nodes) {
    const selection = window.getSelection();
    let range = selection?.rangeCount ? selection.getRangeAt(0) : null;
    if (!range || !box.contains(range.startContainer)) {
      range = document.createRange();
      range.selectNodeContents(box);
      range.collapse(false);
    }
    range.deleteContents();
    const fragment = document.createDocumentFragment();
    fragment.append(...nodes);
    const last = nodes[nodes.length - 1];
    range.insertNode(fragment);
    if (last) caretAfter(last);
  }

  box.addEventListener('input', onInput);
  box.addEventListener('paste', (event) => {
    event.preventDefault();
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (text) insertNodes(pastedNodes(text));
  });
  box.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !popup.hidden) {
      closeSuggestions();
      event.preventDefault();
    } else if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      onSubmit?.();
    }
  });
  box.addEventListener('blur', () => setTimeout(closeSuggestions, 150));

  return {
    clear: () => { box.replaceChildren(); closeSuggestions(); },
    focus: () => box.focus(),
    serialize: () => serializeComment(box),
    insertNodes,
    closeSuggestions,
  };
}
