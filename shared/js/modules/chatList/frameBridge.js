// The list inside the chat master page: opening a conversation is asked of the parent window, and
// the parent may ask the list to reload. Only the parent, on this page's own origin, is heard.

export function isEmbedded(doc = document) {
  return doc.documentElement.classList.contains('embedded');
}

/** Asks the master page to open a conversation. `scrollTo` is a message id or 0. */
export function postOpen(win, { id, type, scrollTo }) {
  win.parent.postMessage({ type: 'chat:open', payload: { id: String(id), type, scrollTo: scrollTo || 0 } }, win.location.origin);
}

/** Calls `onReload` for each "list:reload" message of the parent window. Returns the listener. */
export function listenForReload(win, onReload) {
  const listener = (event) => {
    if (event.origin !== win.location.origin || event.source !== win.parent || event.source === win) return;
    if (event.data?.type === 'list:reload') onReload();
  };
  win.addEventListener('message', listener);
  return listener;
}
