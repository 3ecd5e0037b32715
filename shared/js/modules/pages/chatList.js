// The chat list page ("chat_list.html", also inside the chat master page): wires the list view,
// its loading, search, live updates, the frame messages and the group dialog.
import { t } from '../i18n/engine.js';
import { getCurrentUser } from '../state.js';
import { getSocket } from '../socket.js';
import { createListView } from '../chatList/listView.js';
import { createListLoader, watchScrollEnd, debounce } from '../chatList/listLoader.js';
import { attachRealtime } from '../chatList/realtime.js';
import { isEmbedded, postOpen, listenForReload } from '../chatList/frameBridge.js';
import { createGroupDialog } from '../chatList/groupDialog.js';
import { rowHref } from '../chatList/rows.js';
import { startLiveTimes } from '../chatList/liveTimes.js';

const SEARCH_DELAY_MS = 500;
const $ = (id) => document.getElementById(id);

const STATE_TEXTS = {
  loading: 'list_loading',
  empty: 'list_empty',
  'no-results': 'no_results',
  error: 'list_error',
};

function showState(box, state) {
  const key = STATE_TEXTS[state];
  box.hidden = !key;
  box.dataset.state = state;
  box.textContent = key ? t(key) : '';
}

function openConversation(embedded, { id, type, scrollTo }) {
  if (embedded) postOpen(window, { id, type, scrollTo });
  else location.href = rowHref(type, id, scrollTo || null);
}

/** Entry of "chat_list.html". */
export async function initChatListPage() {
  document.body.classList.remove('is-booting');
  const embedded = isEmbedded();
  const myId = getCurrentUser()?.userId ?? null;
  const listEl = $('chat-list');
  const scroller = $('chat-list-scroll');
  const stateBox = $('chat-list-state');
  const searchBox = $('chat-search');

  const view = createListView(listEl, { myId, scroller });
  startLiveTimes(listEl);
  let loads = 0;
  let checkEnd = () => {};
  const loader = createListLoader(view, {
    onState: (state) => {
      showState(stateBox, state);
      if (state !== 'loading') listEl.dataset.loads = String(++loads);
    },
    onIdle: () => checkEnd(),
  });
  const reload = () => {
    if (!loader.state.searching) loader.loadFirstPage();
  };

  checkEnd = watchScrollEnd(scroller, () => loader.loadNextPage());
  // The box is read when the quiet time ends, so a reload that empties it meanwhile wins.
  const runSearch = debounce(() => loader.search(searchBox.value), SEARCH_DELAY_MS);
  searchBox.addEventListener('input', runSearch);

  if (embedded) {
    listEl.addEventListener('click', (event) => {
      const row = event.target.closest('a.chat-row');
      if (!row) return;
      event.preventDefault();
      postOpen(window, { id: row.dataset.id, type: row.dataset.type, scrollTo: Number(row.dataset.lastMessageId) || 0 });
    });
    listenForReload(window, () => {
      searchBox.value = '';
      loader.loadFirstPage();
    });
  }

  const dialog = createGroupDialog({ openGroup: (groupId) => openConversation(embedded, { id: groupId, type: 'group', scrollTo: 0 }) });
  $('new-group-btn').addEventListener('click', () => dialog.open());

  const socket = await getSocket();
  if (socket) {
    attachRealtime(socket, { view, reload, myId });
    // Events missed while the connection was down are caught up by a fresh first page.
    socket.io?.on?.('reconnect', reload);
  }
  await loader.loadFirstPage();
  return { view, loader };
}
