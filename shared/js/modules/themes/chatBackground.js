// The chat background: a fixed full-window layer behind the conversation with the current
// theme's image or video and a black darkening layer above it.
import { ThemeMediaDB, readBackgroundsMap } from './mediaDb.js';

const LAYER_CLASS = 'chat-bg-layer';

function whenReady(doc) {
  if (doc.readyState !== 'loading') return Promise.resolve();
  return new Promise((resolve) => doc.addEventListener('DOMContentLoaded', resolve, { once: true }));
}

async function mediumAddress(settings, themeId) {
  if (settings.hasExtraMedia) {
    const blob = await ThemeMediaDB.get(themeId).catch((err) => {
      console.error('[Theme] No se pudo leer el fondo:', err);
      return null;
    });
    if (blob) return URL.createObjectURL(blob);
  }
  return typeof settings.image === 'string' && settings.image.startsWith('data:') ? settings.image : null;
}

function clamp(value, lo, hi, fallback) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
}

/** Builds the layer (medium + darkening) without putting it in a document. */
export function buildBackgroundLayer(doc, settings, address) {
  const size = settings.size === 'contain' ? 'contain' : 'cover';
  const position = `${clamp(settings.positionX, 0, 100, 50)}% ${clamp(settings.positionY, 0, 100, 50)}%`;
  const layer = doc.createElement('div');
  layer.className = LAYER_CLASS;
  layer.setAttribute('aria-hidden', 'true');
  Object.assign(layer.style, { position: 'fixed', inset: '0', zIndex: '-1', pointerEvents: 'none', background: '#000' });
  let medium;
  if (settings.type === 'video') {
    medium = doc.createElement('video');
    Object.assign(medium, { muted: true, loop: true, autoplay: true, playsInline: true, src: address });
    medium.setAttribute('muted', '');
    medium.setAttribute('playsinline', '');
    Object.assign(medium.style, { objectFit: size, objectPosition: position });
    medium.addEventListener('canplay', () => medium.play().catch(() => {}));
  } else {
    medium = doc.createElement('div');
    medium.style.backgroundImage = `url("${String(address).replace(/"/g, '%22')}")`;
    Object.assign(medium.style, { backgroundSize: size, backgroundPosition: position, backgroundRepeat: 'no-repeat' });
  }
  medium.className = 'chat-bg-medium';
  Object.assign(medium.style, { position: 'absolute', inset: '0', width: '100%', height: '100%' });
  const shade = doc.createElement('div');
  shade.className = 'chat-bg-shade';
  Object.assign(shade.style, { position: 'absolute', inset: '0', background: '#000', opacity: String(clamp(settings.opacity, 0, 0.9, 0)) });
  layer.append(medium, shade);
  return layer;
}

/**
 * Puts the chat background of `themeId` (default: the stored theme) behind the page's content.
 * Returns the layer, or null when the theme has no background.
 */
export async function applyChatBackground(themeId = localStorage.getItem('app-theme') || 'purple', doc = document) {
  const settings = readBackgroundsMap()[themeId];
  if (!settings) return null;
  const address = await mediumAddress(settings, themeId);
  if (!address) return null;
  await whenReady(doc);
  // Black page behind the layer; the body itself stays clear so the layer shows through it.
  doc.documentElement.style.background = '#000';
  doc.body.style.background = 'transparent';
  for (const sel of ['main', '.chat-page', '.chat-main', '#messages-container', '.messages-list']) {
    doc.querySelectorAll(sel).forEach((el) => { el.style.background = 'transparent'; });
  }
  doc.querySelectorAll(`.${LAYER_CLASS}`).forEach((el) => el.remove());
  const layer = buildBackgroundLayer(doc, settings, address);
  doc.body.prepend(layer);
  return layer;
}
