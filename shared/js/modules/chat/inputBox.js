// The content-editable message box: Enter sends, Shift+Enter breaks the line, pasted text keeps
// only plain text with custom emoji tags turned into inline emojis, Backspace removes the
// zero-width spaces that follow emojis together with the emoji, and the cursor position is
// remembered for the pickers.
import { emojiUrl, isAnimatedEmoji } from './inlineMarkup.js';
import { boxHasContent } from './serializeInput.js';

const ZWSP = '\u200B';
const EMOJI_TAG = /\[E:([^\]]+)\]/g;
const PASTED_EMOJI_PX = 22;
const EMOJIS_ONLY_KEYS = new Set(['Backspace', 'Delete', 'Enter', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

/** An inline emoji element for the box: a 22×22 player for lottie files, an image otherwise. */
export function inlineEmojiElement(file, size = PASTED_EMOJI_PX) {
  const src = emojiUrl(file);
  const node = isAnimatedEmoji(file) ? document.createElement('dotlottie-player') : document.createElement('img');
  node.className = `inline-emoji${isAnimatedEmoji(file) ? ' is-animated' : ''}`;
  node.setAttribute('src', src);
  node.dataset.file = file;
  node.style.width = `${size}px`;
  node.style.height = `${size}px`;
  if (node.tagName === 'IMG') {
    node.alt = '';
    node.draggable = false;
  } else {
    node.setAttribute('autoplay', '');
    node.setAttribute('loop', '');
  }
  node.contentEditable = 'false';
  return node;
}

/** Nodes for pasted text: text, inline emojis for "[E:file]" tags, and a closing zero-width space. */
export function pastedNodes(text) {
  const nodes = [];
  let last = 0;
  for (const match of String(text).matchAll(EMOJI_TAG)) {
    if (match.index > last) nodes.push(document.createTextNode(text.slice(last, match.index)));
    nodes.push(inlineEmojiElement(match[1]));
    last = match.index + match[0].length;
  }
  if (last < text.length) nodes.push(document.createTextNode(text.slice(last)));
  nodes.push(document.createTextNode(ZWSP));
  return nodes;
}

function placeCaretAfter(node) {
  const selection = window.getSelection();
  const range = document.createRange();
  range.setStartAfter(node);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
  return range;
}

function placeCaretAtEnd(box) {
  const range = document.createRange();
  range.selectNodeContents(box);
  range.collapse(false);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  return range;
}

/**
 * Wires the box. options: {onSubmit(), onChange(), isEmojisOnly()} → the box API.
 */
export function createInputBox(box, { onSubmit, onChange, isEmojisOnly = () => false } = {}) {
  let savedRange = null;

  function saveCursor() {
    const selection = window.getSelection();
    if (selection?.rangeCount && box.contains(selection.getRangeAt(0).startContainer)) savedRange = selection.getRangeAt(0).cloneRange();
  }

  /** Inserts nodes where the cursor was last, or at the end. */
  function insertNodes(nodes) {
    let range = savedRange && box.contains(savedRange.startContainer) ? savedRange : null;
    if (!range) {
      box.focus();
      range = placeCaretAtEnd(box);
    }
    range.deleteContents();
    const fragment = document.createDocumentFragment();
    nodes.forEach((n) => fragment.append(n));
    const lastNode = nodes[nodes.length - 1];
    range.insertNode(fragment);
    if (lastNode) savedRange = placeCaretAfter(lastNode).cloneRange();
    onChange?.();
  }

  function clear() {
    box.replaceChildren();
    savedRange = null;
    onChange?.();
  }

  function onKeydown(event) {
    if (isEmojisOnly() && event.key.length === 1 && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      return;
    }
    if (isEmojisOnly() && event.key.length > 1 && !EMOJIS_ONLY_KEYS.has(event.key) && !['Tab', 'Shift', 'Escape'].includes(event.key)) {
      event.preventDefault();
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      if (event.isComposing) return;
      event.preventDefault();
      onSubmit?.();
      return;
    }
    if (event.key === 'Backspace' && backspaceOverZeroWidth()) event.preventDefault();
  }

  // Backspace right after zero-width spaces removes the whole run and, when the run began the
  // text node, the inline emoji before it.
  function backspaceOverZeroWidth() {
    const selection = window.getSelection();
    if (!selection?.rangeCount || !selection.isCollapsed) return false;
    let { startContainer: node, startOffset: offset } = selection.getRangeAt(0);
    if (node.nodeType === 1 && offset > 0 && node.childNodes[offset - 1]?.nodeType === 3) {
      node = node.childNodes[offset - 1];
      offset = node.nodeValue.length;
    }
    if (node.nodeType !== 3 || offset === 0 || node.nodeValue[offset - 1] !== ZWSP) return false;
    let start = offset;
    while (start > 0 && node.nodeValue[start - 1] === ZWSP) start -= 1;
    node.nodeValue = node.nodeValue.slice(0, start) + node.nodeValue.slice(offset);
    const range = document.createRange();
    if (start === 0 && node.previousSibling?.nodeType === 1 && node.previousSibling.dataset?.file) {
      node.previousSibling.remove();
    }
    if (!boxHasContent(box)) {
      box.replaceChildren();
      range.setStart(box, 0);
    } else {
      range.setStart(node, start);
    }
    range.collapse(true);
    selection.removeAllRanges();
    selection.addRange(range);
    savedRange = range.cloneRange();
    onChange?.();
    return true;
  }

  function onPaste(event) {
    event.preventDefault();
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (!text) return;
    saveCursor();
    insertNodes(pastedNodes(text));
  }

  box.addEventListener('keydown', onKeydown);
  box.addEventListener('paste', onPaste);
  box.addEventListener('input', () => {
    // a box whose text is gone loses the browser's leftover line break, so the placeholder shows again
    if (box.childNodes.length && box.textContent === '' && !box.querySelector('[data-file]')) box.replaceChildren();
    onChange?.();
  });
  box.addEventListener('keyup', saveCursor);
  box.addEventListener('blur', saveCursor);
  box.addEventListener('click', () => {
    if (!boxHasContent(box)) placeCaretAtEnd(box);
    saveCursor();
  });

  return {
    element: box,
    insertNodes,
    insertEmoji: (file) => insertNodes([inlineEmojiElement(file), document.createTextNode(ZWSP)]),
    insertText: (text) => insertNodes([document.createTextNode(text)]),
    clear,
    hasContent: () => boxHasContent(box),
    focus: () => box.focus(),
    saveCursor,
  };
}
