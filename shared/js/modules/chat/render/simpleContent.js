// Text, system notices, stickers and mini-app cards.
import { el, iconEl } from '../../dom.js';
import { fillInlineText } from './inlineText.js';
import { stickerUrl } from '../inlineMarkup.js';
import { parseWebApp } from '../contentTags.js';
import { isHttpUrl } from '../../utils.js';
import { chatAssets } from '../chatAssets.js';
import { safeAddress } from './decorations.js';
import { t } from '../../i18n/engine.js';

const STICKER_VIDEO = /\.(mp4|webm|ogv)(\?|$)/i;
const SOUND_CHECK_DELAY_MS = 300;

export function textNode(content) {
  const p = document.createElement('p');
  p.className = 'message-text';
  return fillInlineText(p, content);
}

const NOTICE_TONES = [['🚀', 'tone-launch'], ['🏃', 'tone-leave'], ['🚫', 'tone-leave'], ['👑', 'tone-crown']];

export function systemNoticeNode(content) {
  const tone = NOTICE_TONES.find(([marker]) => content.includes(marker))?.[1] || 'tone-accent';
  const p = document.createElement('p');
  p.className = `system-text ${tone}`;
  return fillInlineText(p, content);
}

function hasSound(video) {
  return Boolean(video.mozHasAudio || video.webkitAudioDecodedByteCount > 0 || video.audioTracks?.length > 0);
}

/** A sticker image or muted looping video whose source is set only near the view. */
export function stickerNode(content, { lazy, onLoaded }) {
  const src = stickerUrl(content);
  if (!src) return null;
  if (STICKER_VIDEO.test(src)) {
    const video = el('video', {
      className: 'sticker-media sticker-video', muted: true, loop: true, playsInline: true, preload: 'metadata',
      dataset: { lazySrc: src, autoplay: '1' },
    });
    const indicator = el('span', { className: 'sticker-sound', hidden: true, attrs: { 'aria-hidden': 'true' } }, '🔇');
    video.addEventListener('loadeddata', () => {
      onLoaded?.();
      setTimeout(() => {
        if (hasSound(video)) indicator.hidden = false;
      }, SOUND_CHECK_DELAY_MS);
    });
    video.addEventListener('click', (event) => {
      if (indicator.hidden) return;
      event.stopPropagation();
      document.querySelectorAll('.sticker-video').forEach((other) => {
        if (other !== video) other.muted = true;
      });
      video.muted = !video.muted;
      indicator.textContent = video.muted ? '🔇' : '🔊';
    });
    lazy.observe(video);
    return el('div', { className: 'sticker-wrap' }, video, indicator);
  }
  const img = el('img', { className: 'sticker-media', alt: '', dataset: { lazySrc: src }, attrs: { draggable: 'false' } });
  img.addEventListener('load', () => onLoaded?.(), { once: true });
  lazy.observe(img);
  return el('div', { className: 'sticker-wrap' }, img);
}

/** The card of a mini-app; opening it goes through the page's mini-app frame. */
export function webAppNode(content, { senderId, openMiniApp }) {
  const app = parseWebApp(content);
  if (!app || !isHttpUrl(app.url)) return textNode(content);
  const icon = safeAddress(app.icon);
  const url = `${app.url}${app.url.includes('?') ? '&' : '?'}botId=${encodeURIComponent(senderId)}`;
  const card = el('div', { className: `webapp-card${app.isGameStart ? ' is-game-start' : ''}` },
    app.lead ? el('p', { className: 'webapp-lead' }, app.lead) : null,
    el('div', { className: 'webapp-row' },
      icon ? el('img', { className: 'webapp-icon', src: icon, alt: '' }) : iconEl(chatAssets.gamepad, 'chat-icon webapp-icon'),
      el('div', { className: 'webapp-info' },
        el('span', { className: 'webapp-title' }, app.isGameStart ? el('span', { className: 'game-start-dot', attrs: { 'aria-hidden': 'true' } }) : null, app.title),
        el('span', { className: 'webapp-tag' }, t('miniapp_official'))),
      el('button', { type: 'button', className: 'webapp-open', on: { click: (e) => { e.stopPropagation(); openMiniApp?.(url, app); } } }, t('miniapp_open'))));
  return card;
}
