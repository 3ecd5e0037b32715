// The media viewer: a full-screen layer over the page showing album items one at a time, read
// from the local media store, with its own video controls, downloads and swipes.
import { el, iconEl, safePlay } from '../dom.js';
import { cachedMediaUrl } from './mediaCache.js';
import { chatAssets } from './chatAssets.js';
import { clock } from './render/musicCard.js';
import { isHttpUrl } from '../utils.js';
import { t } from '../i18n/engine.js';

const SPEEDS = [1, 1.5, 2, 2.5, 3];
const SWIPE_PX = 70;

function downloadName(type) {
  return type === 'VIDEO' ? `video-${Date.now()}.mp4` : `imagen-${Date.now()}.jpg`;
}

function triggerDownload(url, type) {
  const link = el('a', { href: url, download: downloadName(type) });
  document.body.append(link);
  link.click();
  link.remove();
}

function videoControls(video) {
  const play = el('button', { type: 'button', className: 'lb-btn' }, t('video_pause'));
  const speed = el('button', { type: 'button', className: 'lb-btn', attrs: { title: t('video_speed') } }, '1x');
  const full = el('button', { type: 'button', className: 'lb-btn' }, t('video_fullscreen'));
  const timeline = el('input', { type: 'range', className: 'lb-timeline', min: 0, max: 1000, value: 0 });
  const times = el('span', { className: 'lb-times' }, '0:00 / 0:00');
  let rate = 0;
  const sync = () => {
    const total = video.duration || 0;
    if (total) timeline.value = String(Math.round((video.currentTime / total) * 1000));
    times.textContent = `${clock(video.currentTime)} / ${clock(total)}`;
    play.textContent = video.paused ? t('video_play') : t('video_pause');
  };
  video.addEventListener('timeupdate', sync);
  video.addEventListener('loadedmetadata', sync);
  video.addEventListener('play', sync);
  video.addEventListener('pause', sync);
  video.addEventListener('ended', () => {
    video.currentTime = 0;
    sync();
  });
  play.addEventListener('click', () => (video.paused ? safePlay(video) : video.pause()));
  speed.addEventListener('click', () => {
    rate = (rate + 1) % SPEEDS.length;
    video.playbackRate = SPEEDS[rate];
    speed.textContent = `${SPEEDS[rate]}x`;
  });
  full.addEventListener('click', () => video.requestFullscreen?.().catch(() => {}));
  timeline.addEventListener('input', () => {
    if (video.duration) video.currentTime = (Number(timeline.value) / 1000) * video.duration;
  });
  return { bar: el('div', { className: 'lb-video-controls' }, play, timeline, times, speed, full), timeline };
}

/** Opens the viewer on `items` ({id, type}) at `start`. */
export function openMediaLightbox(items, start = 0) {
  const list = (items || []).filter((item) => item && item.id);
  if (!list.length) return;
  let index = Math.max(0, Math.min(list.length - 1, start));
  const counter = el('span', { className: 'lb-counter' });
  const stage = el('div', { className: 'lb-stage' });
  const actions = el('div', { className: 'lb-actions' });
  const close = el('button', { type: 'button', className: 'lb-close', attrs: { 'aria-label': t('lightbox_close') } }, iconEl(chatAssets.close));
  const layer = el('div', { className: 'media-lightbox', attrs: { role: 'dialog', 'aria-modal': 'true' } },
    el('div', { className: 'lb-top' }, counter, close), stage, actions);
  let timeline = null;

  async function show() {
    const item = list[index];
    counter.textContent = t('lightbox_counter', { current: index + 1, total: list.length });
    stage.replaceChildren(el('p', { className: 'lb-status' }, t('lightbox_loading')));
    actions.replaceChildren();
    timeline = null;
    const url = item.id.startsWith('http') ? (isHttpUrl(item.id) ? item.id : null) : await cachedMediaUrl(item.id);
    if (list[index] !== item) return;
    if (!url) {
      stage.replaceChildren(el('p', { className: 'lb-status' }, t('file_unavailable')));
      return;
    }
    if (item.type === 'VIDEO') {
      const video = el('video', { className: 'lb-media', src: url, playsInline: true, autoplay: true });
      const controls = videoControls(video);
      timeline = controls.timeline;
      stage.replaceChildren(video);
      actions.replaceChildren(controls.bar, el('button', { type: 'button', className: 'lb-btn', on: { click: () => triggerDownload(url, 'VIDEO') } }, t('video_download')));
    } else {
      stage.replaceChildren(el('img', { className: 'lb-media', src: url, alt: '' }));
      actions.replaceChildren(el('button', { type: 'button', className: 'lb-btn', on: { click: () => triggerDownload(url, item.type) } }, iconEl(chatAssets.download), t('video_download')));
    }
  }

  function move(step) {
    const next = index + step;
    if (next < 0 || next >= list.length) return;
    index = next;
    show();
  }

  function dismiss() {
    layer.querySelectorAll('video').forEach((v) => v.pause());
    layer.remove();
    document.removeEventListener('keydown', onKey);
  }

  function onKey(event) {
    if (event.key === 'Escape') dismiss();
    else if (event.key === 'ArrowRight') move(1);
    else if (event.key === 'ArrowLeft') move(-1);
  }

  let startX = null;
  layer.addEventListener('pointerdown', (event) => {
    startX = timeline && event.target === timeline ? null : event.clientX;
  });
  layer.addEventListener('pointerup', (event) => {
    if (startX === null) return;
    const dx = event.clientX - startX;
    startX = null;
    if (Math.abs(dx) > SWIPE_PX) move(dx < 0 ? 1 : -1);
  });
  close.addEventListener('click', dismiss);
  document.addEventListener('keydown', onKey);
  document.body.append(layer);
  show();
}
