// Voice-message bubbles: a waveform player when the file is in the local store, otherwise a
// placeholder wave with a download button that follows the relay.
import { el, iconEl, safePlay } from '../../dom.js';
import { parseAudioTag } from '../contentTags.js';
import { cachedMediaUrl, MediaCache } from '../mediaCache.js';
import { claimPlayback, releasePlayback } from '../audioPlayer.js';
import { drawFromBlob, drawPlaceholder } from '../voiceWave.js';
import { formatBytes } from '../../formatters.js';
import { chatAssets } from '../chatAssets.js';
import { clock } from './musicCard.js';
import { ringNode, setRingProgress } from './ring.js';
import { t } from '../../i18n/engine.js';

const SPEEDS = [1, 1.5, 2, 4, 8];
const SHOW_PLAYER_DELAY_MS = 400;

function parseClock(text) {
  const match = /^(\d+):(\d{2})$/.exec(String(text || ''));
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

/** ctx: {messageId, bubbleKey, relay, localUrl, lazy} */
export function voiceNode(content, ctx) {
  const tag = parseAudioTag(content) || { id: '', duration: '--:--', size: 0 };
  const background = el('canvas', { className: 'wave-bg', width: 120, height: 25 });
  const progress = el('canvas', { className: 'wave-progress', width: 120, height: 25 });
  const progressClip = el('div', { className: 'wave-clip' }, progress);
  const wave = el('div', { className: 'voice-wave' }, background, progressClip);
  const time = el('span', { className: 'voice-time' }, tag.duration);
  const action = el('button', { type: 'button', className: 'voice-action' });
  const speed = el('button', { type: 'button', className: 'voice-speed', attrs: { 'aria-label': t('audio_speed') } }, '1x');
  const status = el('span', { className: 'voice-status', hidden: true });
  const card = el('div', { className: 'voice-card', dataset: { audioId: tag.id } }, action, el('div', { className: 'voice-main' }, wave, el('div', { className: 'voice-meta' }, time, status)), speed);
  const seedText = ctx.bubbleKey || 'temp';

  // Waves are drawn once the card comes near the view: a long history holds many voice messages
  // and each drawing costs a canvas. Until then only the latest drawing asked for is kept.
  let near = !ctx.lazy?.whenNear;
  let drawing = null;
  function draw(fn) {
    if (near) return fn();
    const first = !drawing;
    drawing = fn;
    if (first) {
      ctx.lazy.whenNear(background, () => {
        near = true;
        drawing();
      });
    }
    return undefined;
  }

  function setWaveProgress(share) {
    progressClip.style.width = `${Math.max(0, Math.min(1, share)) * 100}%`;
  }

  function showPlayer(url, blob) {
    card.classList.remove('is-missing', 'is-downloading');
    status.hidden = true;
    const audio = document.createElement('audio');
    audio.preload = 'metadata';
    audio.src = url;
    let rate = 0;
    let frame = 0;
    draw(() => (blob ? drawFromBlob(blob, background, progress, seedText) : drawPlaceholder(background, progress, seedText)));
    action.replaceChildren(iconEl(chatAssets.play));
    action.setAttribute('aria-label', t('play_audio'));
    setWaveProgress(0);

    const reset = () => {
      cancelAnimationFrame(frame);
      action.replaceChildren(iconEl(chatAssets.play));
      card.classList.remove('is-playing');
      setWaveProgress(0);
      time.textContent = tag.duration;
    };
    const tick = () => {
      const total = audio.duration || parseClock(tag.duration) || 1;
      setWaveProgress(audio.currentTime / total);
      time.textContent = clock(audio.currentTime);
      if (!audio.paused) frame = requestAnimationFrame(tick);
    };
    audio.addEventListener('ended', () => {
      releasePlayback(audio);
      reset();
    });
    action.onclick = (event) => {
      event.stopPropagation();
      if (!audio.paused) {
        audio.pause();
        cancelAnimationFrame(frame);
        action.replaceChildren(iconEl(chatAssets.play));
        card.classList.remove('is-playing');
        return;
      }
      claimPlayback(audio, ctx.messageId, reset);
      audio.playbackRate = SPEEDS[rate];
      action.replaceChildren(iconEl(chatAssets.pause));
      card.classList.add('is-playing');
      safePlay(audio).then(tick, () => {});
    };
    speed.onclick = (event) => {
      event.stopPropagation();
      rate = (rate + 1) % SPEEDS.length;
      audio.playbackRate = SPEEDS[rate];
      speed.textContent = `${SPEEDS[rate]}x`;
    };
    let dragging = false;
    const seek = (event) => {
      const box = wave.getBoundingClientRect();
      const share = Math.max(0, Math.min(1, (event.clientX - box.left) / (box.width || 1)));
      const total = audio.duration || parseClock(tag.duration);
      if (!total) return;
      audio.currentTime = share * total;
      setWaveProgress(share);
      time.textContent = clock(audio.currentTime);
    };
    wave.onpointerdown = (event) => {
      event.stopPropagation();
      dragging = true;
      wave.setPointerCapture?.(event.pointerId);
      navigator.vibrate?.(5);
      seek(event);
    };
    wave.onpointermove = (event) => dragging && seek(event);
    wave.onpointerup = () => {
      dragging = false;
    };
  }

  function showMissing() {
    card.classList.add('is-missing');
    draw(() => drawPlaceholder(background, null, seedText));
    const ring = ringNode();
    action.replaceChildren(ring.node);
    action.setAttribute('aria-label', t('download_file'));
    status.hidden = false;
    status.textContent = formatBytes(tag.size);
    const onReady = (event) => {
      window.removeEventListener(`mediaReady-${tag.id}`, onReady);
      setRingProgress(ring, 1);
      setTimeout(async () => showPlayer(event.detail?.url, await MediaCache.get(tag.id)), SHOW_PLAYER_DELAY_MS);
    };
    window.addEventListener(`mediaReady-${tag.id}`, onReady);
    action.onclick = (event) => {
      event.stopPropagation();
      if (card.classList.contains('is-downloading')) return;
      card.classList.add('is-downloading');
      ring.start();
      status.textContent = `${formatBytes(tag.size)} · ${t('downloading_audio')}`;
      ctx.relay?.fetchItem({ id: tag.id, type: 'AUDIO' });
    };
  }

  if (ctx.localUrl) {
    showPlayer(ctx.localUrl, null);
    MediaCache.get(tag.id).then((blob) => blob && draw(() => drawFromBlob(blob, background, progress, seedText)));
  } else if (tag.id) {
    action.replaceChildren(iconEl(chatAssets.play));
    cachedMediaUrl(tag.id).then(async (url) => {
      if (url) showPlayer(url, await MediaCache.get(tag.id));
      else showMissing();
    });
  } else {
    showMissing();
  }
  return card;
}
