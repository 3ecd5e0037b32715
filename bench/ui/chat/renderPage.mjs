// The page both chat rendering benchmarks load: the conversation's styles, an empty message list and
// `window.bench` with the cases (chat list against plain text nodes, first paint and older pages).
export const RENDER_PAGE = `<!DOCTYPE html><html lang="es" data-theme="purple" data-mode="dark"><head><meta charset="utf-8">
<link rel="stylesheet" href="/css/global.css"><link rel="stylesheet" href="/css/components.css"><link rel="stylesheet" href="/css/chat.css">
</head><body class="chat-body"><div class="chat-page is-group"><header class="chat-header"></header><div></div>
<main class="chat-main"><div class="messages-container" id="messages-container"></div></main><footer class="chat-footer"></footer></div>
<script type="module">
import { createRenderer } from '/js/modules/chat/renderer.js';
import { buildList } from '/js/modules/chat/render/list.js';
import { refreshAllMessageGroups } from '/js/modules/chat/render/grouping.js';
import { createLazyMedia } from '/js/modules/chat/lazyMedia.js';
import { createInteractions } from '/js/modules/chat/gestures/interactions.js';
import { loadTranslations } from '/js/modules/i18n/engine.js';
const container = document.getElementById('messages-container');
const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const lazy = createLazyMedia(container);
lazy.resume();
// The gestures every bubble of the page gets, as the page wires them.
const interactions = createInteractions({ openContextMenu() {}, enterReply() {}, react() {} });
const hooks = { addInteractionHandlers: interactions.addInteractionHandlers, onDoubleTap: interactions.handleDoubleTap };
const renderer = createRenderer({ container, state: { roomName: 'group_1', groupId: '1' }, myId: 7, lazy, hooks, isNearBottom: () => true });
// A first page is built as the page builds it, its newest bubbles always drawn; older pages not.
const chatList = (messages, recent = 0) => buildList(messages, { recent, build: (r, p) => renderer.build(r, false, p) }).fragment;
const plainList = (messages) => {
  const fragment = document.createDocumentFragment();
  for (const m of messages) {
    const div = document.createElement('div');
    div.className = 'message-bubble received';
    const p = document.createElement('p');
    p.className = 'message-text';
    p.textContent = m.content;
    div.append(p);
    fragment.append(div);
  }
  return fragment;
};
window.bench = {
  ready: loadTranslations('chat'),
  clear() { container.replaceChildren(); },
  async firstPaint(messages, plain) {
    container.replaceChildren();
    await frame();
    const t0 = performance.now();
    container.replaceChildren(plain ? plainList(messages) : chatList(messages, 40));
    if (!plain) refreshAllMessageGroups(container);
    const t1 = performance.now();
    container.scrollTop = container.scrollHeight;
    const t2 = performance.now();
    await frame();
    window.lastSplit = { build: t1 - t0, layout: t2 - t1, paint: performance.now() - t2 };
    return performance.now() - t0;
  },
  async olderPages(messages, pageSize, plain) {
    container.replaceChildren();
    const pages = [];
    for (let end = messages.length; end > 0; end -= pageSize) pages.push(messages.slice(Math.max(0, end - pageSize), end));
    const build = plain ? plainList : chatList;
    container.replaceChildren(plain ? plainList(pages[0]) : chatList(pages[0], 40));
    container.scrollTop = container.scrollHeight;
    await frame();
    const t0 = performance.now();
    for (const page of pages.slice(1)) {
      const before = container.scrollHeight;
      const top = container.scrollTop;
      container.prepend(build(page));
      container.scrollTop = top + (container.scrollHeight - before);
      if (!plain) refreshAllMessageGroups(container);
      await frame();
    }
    return { total: performance.now() - t0, pages: pages.length - 1 };
  },
};
</script></body></html>`;
