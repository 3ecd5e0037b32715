// Photos and videos chosen for sending: limits, ids, types and the tiny previews that travel
// inside the message content.
import { t } from '../i18n/engine.js';

export const MAX_FILE_MB = 15;
export const MAX_FILE_BYTES = MAX_FILE_MB * 1024 * 1024;
export const MAX_FILES = 10;
const PREVIEW_PX = 42;
const PREVIEW_QUALITY = 0.2;
const VIDEO_FRAME_S = 1;

/** {ok: true} or {ok: false, title, text} for the alert that refuses the choice. */
export function validateFiles(files) {
  const list = [...(files || [])];
  const tooBig = list.filter((file) => file.size > MAX_FILE_BYTES).length;
  if (tooBig > 0) {
    return {
      ok: false,
      title: t('files_too_big_title'),
      text: `${t('files_too_big_text', { count: tooBig, maxSize: MAX_FILE_MB })}\n\n${t('files_too_big_hint')}`,
    };
  }
  if (list.length > MAX_FILES) return { ok: false, title: t('files_limit_title'), text: t('files_limit_text') };
  return { ok: true };
}

/** "VIDEO" for videos, "GIF" for GIF images, "IMAGE" otherwise. */
export function mediaTypeOf(file) {
  const type = String(file?.type || '');
  if (type.startsWith('video/')) return 'VIDEO';
  if (type === 'image/gif') return 'GIF';
  return 'IMAGE';
}

let lastStamp = 0;
/** "media-" + milliseconds + "-" + a random integer from 0 to 999. */
export function newMediaId() {
  return `media-${Date.now()}-${Math.floor(Math.random() * 1000)}`;
}

/** "temp-" + milliseconds (never the same twice on one page), or with a prefix such as "temp-grid-". */
export function newTempId(prefix = 'temp-') {
  lastStamp = Math.max(Date.now(), lastStamp + 1);
  return `${prefix}${lastStamp}`;
}

function drawPreview(source, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = PREVIEW_PX;
  canvas.height = PREVIEW_PX;
  const ctx = canvas.getContext('2d');
  if (!ctx || !width || !height) return '';
  const scale = Math.max(PREVIEW_PX / width, PREVIEW_PX / height);
  const w = width * scale;
  const h = height * scale;
  ctx.drawImage(source, (PREVIEW_PX - w) / 2, (PREVIEW_PX - h) / 2, w, h);
  return canvas.toDataURL('image/jpeg', PREVIEW_QUALITY);
}

function imagePreview(url) {
  return new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(drawPreview(img, img.naturalWidth, img.naturalHeight));
    img.onerror = () => resolve('');
    img.src = url;
  });
}

function videoPreview(url) {
  return new Promise((resolve) => {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    video.playsInline = true;
    const done = (value) => {
      video.removeAttribute('src');
      video.load?.();
      resolve(value);
    };
    video.onloadedmetadata = () => {
      video.currentTime = Math.min(VIDEO_FRAME_S, Math.max(0, (video.duration || 0) - 0.05));
    };
    video.onseeked = () => done(drawPreview(video, video.videoWidth, video.videoHeight));
    video.onerror = () => done('');
    video.src = url;
  });
}

/** A 42×42 JPEG (quality 0.2) data address of the image or of the video's frame at 1 s; '' when it cannot be made. */
export async function makePreview(file) {
  const url = URL.createObjectURL(file);
  try {
    return await (mediaTypeOf(file) === 'VIDEO' ? videoPreview(url) : imagePreview(url));
  } catch {
    return '';
  } finally {
    URL.revokeObjectURL(url);
  }
}
