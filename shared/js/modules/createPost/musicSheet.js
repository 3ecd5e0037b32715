// The composer's music sheet: trending songs, a search 600 ms after the last keystroke from three
// characters, one preview at a time, and choosing a song. A catalogue the server cannot reach or
// does not have is reported with the server's own message.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { isHttpUrl } from '../utils.js';
import { safePlay } from '../dom.js';
import { createSheet, debounce } from './sheets.js';

export const MIN_QUERY = 3;
export const SEARCH_DELAY_MS = 600;

/** A song as the composer keeps it, with only http and https addresses. */
export function cleanSong(song) {
  if (!song || !song.title) return null;
  return {
    title: String(song.title), author: String(song.author ?? ''),
    thumb: isHttpUrl(song.thumb) ? song.thumb : '', preview_url: isHttpUrl(song.preview_url) ? song.preview_url : '',
  };
}

/** The line for a failed catalogue request: the server's explanation, else `fallbackKey`. */
export function catalogueError(err, fallbackKey) {
  return err?.status && err.message ? err.message : t(fallbackKey);
}

/** elements: {backdrop, search, heading, list}; onChoose(song). */
export function createMusicSheet({ backdrop, search, heading, list }, { onChoose }) {
  let preview = null; // { audio, button }
  let seq = 0;

  function stopPreview() {
    if (!preview) return;
    preview.audio.pause();
    preview.audio.removeAttribute('src');
    preview.button.classList.remove('is-playing');
    preview.button.textContent = '▶';
    preview = null;
  }

  const sheet = createSheet(backdrop, { onClose: stopPreview });
  const line = (text, cls = '') => el('p', { className: `sheet-state ${cls}`.trim() }, text);

  function row(song) {
    const play = el('button', { type: 'button', className: 'music-row-play', attrs: { 'aria-label': t('music_preview') }, disabled: !song.preview_url }, '▶');
    play.addEventListener('click', (event) => {
      event.stopPropagation();
      if (preview?.button === play) return stopPreview();
      stopPreview();
      const audio = document.createElement('audio');
      audio.src = song.preview_url;
      audio.addEventListener('ended', () => { if (preview?.audio === audio) stopPreview(); });
      preview = { audio, button: play };
      play.classList.add('is-playing');
      play.textContent = '❚❚';
      safePlay(audio);
    });
    const pick = el('button', { type: 'button', className: 'music-row-pick' },
      song.thumb ? el('img', { className: 'music-row-thumb', src: song.thumb, alt: '', width: 44, height: 44 }) : el('span', { className: 'music-row-thumb is-empty' }, '♪'),
      el('span', { className: 'music-row-info' }, el('strong', {}, song.title), el('span', {}, song.author)));
    pick.addEventListener('click', () => {
      stopPreview();
      onChoose(song);
      sheet.close();
    });
    return el('li', { className: 'music-row' }, pick, play);
  }

  async function show(request, { loading, empty, failure, trending }) {
    const mine = ++seq;
    stopPreview();
    heading.hidden = !trending;
    list.replaceChildren(line(t(loading), 'is-loading'));
    try {
      const res = await request();
      if (mine !== seq) return;
      if (!res?.success) throw Object.assign(new Error(res?.message || ''), { status: res?.message ? 200 : undefined });
      const songs = (Array.isArray(res.results) ? res.results : []).map(cleanSong).filter(Boolean);
      list.replaceChildren(...(songs.length ? songs.map(row) : [line(t(empty))]));
    } catch (err) {
      if (mine !== seq) return;
      console.warn('[Composer] Catálogo de música:', err?.message || err);
      list.replaceChildren(line(catalogueError(err, failure), 'is-error'));
    }
  }

  const trending = () => show(() => apiFetch('/api/apps/music/trending'), { loading: 'music_loading_trending', empty: 'music_no_trending', failure: 'music_trending_error', trending: true });
  const searchSongs = (q) => show(() => apiFetch(`/api/apps/music/search?q=${encodeURIComponent(q)}`), { loading: 'music_searching', empty: 'music_no_results', failure: 'music_connection_error', trending: false });
  const later = debounce(searchSongs, SEARCH_DELAY_MS);

  search.addEventListener('input', () => {
    const q = search.value.trim();
    if (!q) {
      later.cancel();
      trending();
    } else if (q.length >= MIN_QUERY) later(q);
    else later.cancel();
  });

  return {
    open() {
      search.value = '';
      sheet.open(search);
      trending();
    },
    close: () => sheet.close(),
    stopPreview,
  };
}
