// Loading the list: the first page (also after a cleared search and on reload requests), further
// pages by cursor, and search results. One request at a time; a first-page reload asked for while
// another request runs is done right after it, so no reload is lost.
import { apiFetch } from '../api.js';

export const PAGE_SIZE = 20;

/**
 * `view` is a list view (listView.js); `onState(state)` is told "loading", "ready", "empty",
 * "no-results" or "error" after each answer; `onIdle()` runs whenever a page request has ended
 * and no other follows (the page then checks whether the list still needs more rows).
 */
export function createListLoader(view, { onState = () => {}, onIdle = () => {}, fetchJson = apiFetch } = {}) {
  const state = { cursor: null, hasMore: true, loading: false, searching: false, query: '', reloadQueued: false };
  let searchSeq = 0;

  function finish() {
    state.loading = false;
    if (state.reloadQueued) {
      state.reloadQueued = false;
      return loadFirstPage();
    }
    onIdle();
    return null;
  }

  async function loadFirstPage() {
    if (state.loading) {
      state.reloadQueued = true;
      return;
    }
    state.loading = true;
    state.searching = false;
    state.query = '';
    if (view.count() === 0) onState('loading');
    try {
      const res = await fetchJson(`/api/chat/conversations?limit=${PAGE_SIZE}`);
      if (!res?.success) throw new Error(res?.message || 'respuesta sin éxito');
      // A search started meanwhile owns the list now.
      if (!state.searching) {
        const list = res.conversations || [];
        state.cursor = res.next_cursor ?? null;
        state.hasMore = list.length >= PAGE_SIZE && Boolean(state.cursor);
        view.replace(list);
        onState(list.length ? 'ready' : 'empty');
      }
    } catch (err) {
      console.error('❌ [ChatList] Error cargando la lista:', err?.message || err);
      onState(view.count() ? 'ready' : 'error');
    }
    await finish();
  }

  async function loadNextPage() {
    if (state.loading || state.searching || !state.hasMore || !state.cursor) return;
    state.loading = true;
    try {
      const res = await fetchJson(`/api/chat/conversations?limit=${PAGE_SIZE}&cursor=${encodeURIComponent(state.cursor)}`);
      if (!res?.success) throw new Error(res?.message || 'respuesta sin éxito');
      if (!state.searching) {
        const list = res.conversations || [];
        state.cursor = res.next_cursor ?? null;
        state.hasMore = list.length >= PAGE_SIZE && Boolean(state.cursor);
        view.append(list);
      }
    } catch (err) {
      console.error('❌ [ChatList] Error cargando más chats:', err?.message || err);
    }
    await finish();
  }

  /** Shows the results for `text`; an empty text restores the list from its first page. */
  async function search(text) {
    const query = String(text ?? '').trim();
    const seq = ++searchSeq;
    if (!query) {
      if (!state.searching) return;
      return loadFirstPage();
    }
    state.searching = true;
    state.query = query;
    try {
      const res = await fetchJson(`/api/chat/search?q=${encodeURIComponent(query)}`);
      if (!res?.success) throw new Error(res?.message || 'respuesta sin éxito');
      // Only the answer to the latest text counts, and only while still searching.
      if (seq !== searchSeq || !state.searching) return;
      const list = res.conversations || [];
      view.replace(list);
      onState(list.length ? 'ready' : 'no-results');
    } catch (err) {
      console.error('❌ [ChatList] Error en la búsqueda:', err?.message || err);
    }
  }

  return { state, loadFirstPage, loadNextPage, search };
}

/**
 * Calls `loadMore` whenever `scroller` comes within `margin` pixels of its end. Returns the check,
 * to run again after a page arrives (a list shorter than its box never scrolls).
 */
export function watchScrollEnd(scroller, loadMore, margin = 100) {
  const check = () => {
    if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= margin) loadMore();
  };
  scroller.addEventListener('scroll', check, { passive: true });
  return check;
}

/** Runs `fn` with the last arguments `ms` milliseconds after the last call. */
export function debounce(fn, ms) {
  let timer = null;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => fn(...args), ms);
  };
}
