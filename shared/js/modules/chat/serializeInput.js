// The message box's content as message text. Inline emojis carry their file name, mention chips
// their member or role, line breaks become "\n".

const ZWSP = /\u200B/g;
const NBSP = /\u00A0/g;
const DEFAULT_ROLE_COLOUR = '#8A2BE2';

function isBlock(node) {
  return node.tagName === 'DIV' || node.tagName === 'P';
}

function walk(node, withMentions) {
  let out = '';
  for (const child of node.childNodes) {
    if (child.nodeType === 3) {
      out += child.nodeValue;
      continue;
    }
    if (child.nodeType !== 1) continue;
    if (child.dataset?.file) out += `[E:${child.dataset.file}]`;
    else if (child.tagName === 'BR') out += '\n';
    else if (withMentions && child.dataset?.userId) out += `[M:${child.dataset.userId}:${child.dataset.name ?? child.textContent.replace(/^@/, '')}]`;
    else if (withMentions && child.dataset?.roleId) out += `[R:${child.dataset.roleId}:${child.dataset.name ?? child.textContent.replace(/^@/, '')}:${child.dataset.color || DEFAULT_ROLE_COLOUR}]`;
    else if (isBlock(child)) {
      const inner = walk(child, withMentions);
      if (inner !== '') out += `\n${inner}`;
    } else out += walk(child, withMentions);
  }
  return out;
}

/** The box as text: zero-width spaces removed, blank-line runs collapsed, trimmed. */
export function serializeBox(box) {
  return walk(box, false).replace(ZWSP, '').replace(NBSP, ' ').replace(/\n\s*\n+/g, '\n').trim();
}

/** The box as text with mention chips as "[M:id:name]" and "[R:id:name:colour]" tags (groups). */
export function serializeBoxWithMentions(box) {
  return walk(box, true).replace(NBSP, ' ').replace(ZWSP, '').trim();
}

/** True while the box holds visible text (ignoring zero-width spaces and line breaks) or an inline emoji. */
export function boxHasContent(box) {
  if (box.querySelector('[data-file]')) return true;
  return (box.textContent || '').replace(ZWSP, '').replace(/[\n\r]/g, '').trim() !== '';
}
