// Music cards: cover, title, author and a 30-second preview player. The preview is kept in the
// local media store under its address; an expired link is refreshed through the backend, and a
// temporary relay copy that is gone is asked from the members' running applications.
import { el, iconEl, safePlay } from '../../dom.js';
import { parseMusic } from '../contentTags.js';
import { MediaCache, objectUrlFor } from '../mediaCache.js';
import { claimPlayback, releasePlayback } from '../audioPlayer.js';
import { chatAssets } from '../chatAssets.js';
import { safeAddress } from './decorations.js';
import { apiFetch } from '../../api.js';
import { fetchTempCopyUrl, isTempCopyUrl } from '../relay.js';
import { t } from '../../i18n/engine.js';

export function clock(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/**
 * The address to play a preview from: the stored file, else the file fetched and stored. A
 * temporary relay copy is fetched as the media relay fetches it (with the token) and is null when
 * the backend no longer has it; another preview that cannot be fetched plays from the network.
 */
async function localPreview(previewUrl) {
  const stored = await MediaCache.get(previewUrl);
  if (stored) return objectUrlFor(previewUrl, stored);
  const relayCopy = isTempCopyUrl(previewUrl);
  try {
    const res = relayCopy ? await fetchTempCopyUrl(previewUrl) : await fetch(previewUrl);
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    const blob = await res.blob();
    await MediaCache.save(previewUrl, blob);
    return objectUrlFor(previewUrl, blob);
  } catch {
    return relayCopy ? null : previewUrl;
  }
}

// The card without its song, built once (per language) and copied for every music message.
let template = null;

function cardTemplate() {
  const label = t('play_audio');
  if (template?.label === label) return template.card;
  const card = el('div', { className: 'music-card' },
    el('div', { className: 'music-body' },
      el('span', { className: 'music-title' }),
      el('span', { className: 'music-author' }),
      el('div', { className: 'music-controls' },
        el('button', { type: 'button', className: 'music-play', attrs: { 'aria-label': label } }, iconEl(chatAssets.play)),
        el('div', { className: 'music-progress' }, el('div', { className: 'music-progress-fill' })),
        el('div', { className: 'music-times' }, el('span', { className: 'music-time' }, '0:00'), el('span', { className: 'music-time' }, '0:30')))));
  template = { label, card };
  return card;
}

/** ctx: {messageId, requestRelay(mediaId), showToast} */
export function musicNode(content, ctx) {
  const song = parseMusic(content) || {};
  const cover = safeAddress(song.thumb);
  const card = cardTemplate().cloneNode(true);
  const body = card.firstChild;
  const [title, author, controls] = body.children;
  const [play, progress, times] = controls.children;
  const bar = progress.firstChild;
  const elapsed = times.firstChild;
  title.textContent = song.title || t('unknown_song');
  author.textContent = song.author || t('unknown_artist');
  card.insertBefore(cover ? el('img', { className: 'music-cover', src: cover, alt: '' }) : el('div', { className: 'music-cover is-default' }, iconEl(chatAssets.music)), body);

  let audio = null;
  let previewUrl = safeAddress(song.preview_url);

  function reset() {
    play.replaceChildren(iconEl(chatAssets.play));
    card.classList.remove('is-playing');
    bar.style.width = '0%';
    elapsed.textContent = '0:00';
  }

  async function recover() {
    if (isTempCopyUrl(previewUrl)) {
      ctx.requestRelay?.(song.preview_url);
      ctx.showToast?.(t('searching_music'), 'info');
      return;
    }
    if (!song.id) return;
    try {
      const res = await apiFetch(`/api/apps/music/refresh/${encodeURIComponent(song.id)}`);
      const fresh = res?.success ? safeAddress(res.preview_url) : '';
      if (fresh && fresh !== previewUrl) {
        previewUrl = fresh;
        startPlayback(fresh, false);
      }
    } catch (err) {
      console.warn('[Chat] No se pudo refrescar la música:', err?.message || err);
    }
  }

  function startPlayback(src, canRecover) {
    audio?.pause();
    audio = document.createElement('audio');
    audio.src = src;
    claimPlayback(audio, ctx.messageId, reset);
    audio.addEventListener('timeupdate', () => {
      const total = audio.duration || 30;
      bar.style.width = `${Math.min(100, (audio.currentTime / total) * 100)}%`;
      elapsed.textContent = clock(audio.currentTime);
    });
    audio.addEventListener('ended', () => {
      releasePlayback(audio);
      reset();
    });
    audio.addEventListener('error', () => {
      releasePlayback(audio);
      reset();
      if (canRecover) recover();
    }, { once: true });
    play.replaceChildren(iconEl(chatAssets.pause));
    card.classList.add('is-playing');
    safePlay(audio);
  }

  play.addEventListener('click', async (event) => {
    event.stopPropagation();
    if (audio && !audio.paused) {
      audio.pause();
      play.replaceChildren(iconEl(chatAssets.play));
      card.classList.remove('is-playing');
      return;
    }
    if (audio && audio.currentTime > 0 && !audio.ended) {
      claimPlayback(audio, ctx.messageId, reset);
      play.replaceChildren(iconEl(chatAssets.pause));
      card.classList.add('is-playing');
      safePlay(audio);
      return;
    }
    if (!previewUrl) return;
    const source = await localPreview(previewUrl);
    if (source) startPlayback(source, true);
    else recover();
  });
  return card;
}
