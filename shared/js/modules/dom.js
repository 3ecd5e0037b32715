// A tiny DOM helper for the page modules: elements from a tag, properties and children.
//   el('button', { className: 'x', dataset: { id: 1 }, attrs: { 'aria-label': 'y' }, on: { click } }, 'text', child)
// Strings become text nodes, never markup.

export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  const { attrs, dataset, style, on, ...rest } = props || {};
  for (const [key, value] of Object.entries(rest)) {
    if (value !== undefined && value !== null) node[key] = value;
  }
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value !== undefined && value !== null && value !== false) node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const [key, value] of Object.entries(dataset || {})) {
    if (value !== undefined && value !== null) node.dataset[key] = String(value);
  }
  for (const [key, value] of Object.entries(style || {})) {
    if (value === undefined || value === null) continue;
    if (key.startsWith('--')) node.style.setProperty(key, String(value));
    else node.style[key] = value;
  }
  for (const [event, handler] of Object.entries(on || {})) node.addEventListener(event, handler);
  append(node, children);
  return node;
}

function append(node, children) {
  for (const child of children.flat(Infinity)) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

/** An element holding trusted static markup (icons of this module set, never user text). */
const iconTemplates = new Map();
export function iconEl(markup, className = 'chat-icon') {
  let template = iconTemplates.get(markup);
  if (!template) {
    template = document.createElement('span');
    template.setAttribute('aria-hidden', 'true');
    template.innerHTML = markup;
    iconTemplates.set(markup, template);
  }
  const span = template.cloneNode(true);
  span.className = className;
  return span;
}

/** Starts a media element, ignoring refusals (autoplay rules, elements that cannot play). */
export function safePlay(media) {
  try {
    const started = media?.play?.();
    started?.catch?.(() => {});
    return started || Promise.resolve();
  } catch {
    return Promise.resolve();
  }
}
