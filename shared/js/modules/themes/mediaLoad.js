// Loading a chosen image, GIF or video: a drawable source, the 80 × 80 thumbnail and, for videos
// the web view cannot decode, the converted clip.
import { convertVideo } from './videoConvert.js';

export const DECODE_WAIT_MS = 1500;

export function readAsDataUrl(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

/** A hidden 320 px wide video of `blob`, resolved once it shows the frame at 0.5 s; null if it never shows a width. */
function decodeVideo(blob, waitMs) {
  return new Promise((resolve) => {
    const video = document.createElement('video');
    Object.assign(video, { muted: true, playsInline: true, preload: 'auto', width: 320 });
    video.style.cssText = 'position:fixed;left:-9999px;top:0;width:320px;';
    document.body.append(video);
    let done = false;
    const finish = (value) => {
      if (done) return;
      done = true;
      if (!value) video.remove();
      resolve(value);
    };
    video.addEventListener('loadedmetadata', () => {
      if (!video.videoWidth) return;
      video.addEventListener('seeked', () => finish(video), { once: true });
      video.currentTime = 0.5;
    });
    video.addEventListener('error', () => setTimeout(() => finish(null), 0));
    setTimeout(() => { if (!video.videoWidth) finish(null); }, waitMs);
    video.src = URL.createObjectURL(blob);
  });
}

function loadImage(src) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('imagen no válida'));
    img.src = src;
  });
}

/** An 80 × 80 JPEG (quality 0.7) of `source` (image or video frame), covering the square. */
export function makeThumbnail(source) {
  const w = source.videoWidth || source.naturalWidth || source.width;
  const h = source.videoHeight || source.naturalHeight || source.height;
  const canvas = document.createElement('canvas');
  canvas.width = 80;
  canvas.height = 80;
  const side = Math.min(w, h) || 1;
  canvas.getContext('2d').drawImage(source, (w - side) / 2, (h - side) / 2, side, side, 0, 0, 80, 80);
  return canvas.toDataURL('image/jpeg', 0.7);
}

/**
 * Loads `file`. Resolves with { type, medium (blob or null), dataUrl (pending medium), source
 * (drawable), thumbnail }. `toast` tells the user about video processing.
 */
export async function loadMedia(file, { toast, texts, waitMs = DECODE_WAIT_MS } = {}) {
  const isVideo = String(file.type).startsWith('video/');
  let dataUrl = await readAsDataUrl(file);
  if (!isVideo) {
    const source = await loadImage(dataUrl);
    return { type: 'image', medium: file, dataUrl, source, thumbnail: makeThumbnail(source) };
  }
  toast?.(texts?.processing);
  let medium = file;
  let source = await decodeVideo(file, waitMs);
  if (!source) {
    try {
      medium = await convertVideo(file, { onEngineReady: () => toast?.(texts?.optimizing) });
      dataUrl = await readAsDataUrl(medium);
      source = await decodeVideo(medium, waitMs * 4);
    } catch (err) {
      console.error('[Themes] Motor de conversión de video no disponible:', err);
      return { type: 'video', medium: null, dataUrl, source: null, thumbnail: null };
    }
  }
  return { type: 'video', medium, dataUrl, source, thumbnail: source ? makeThumbnail(source) : null };
}
