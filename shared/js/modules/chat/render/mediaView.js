// Photo and video bubbles: one item in a 250×250 frame, or an album as a two-column grid of at
// most four cells. Files come from the sender's local items, the local media store, or the relay;
// until then the blurred preview and a download ring with the size are shown.
import { el, iconEl } from '../../dom.js';
import { parseMediaItems } from '../contentTags.js';
import { cachedMediaUrl } from '../mediaCache.js';
import { formatBytes } from '../../formatters.js';
import { chatAssets } from '../chatAssets.js';
import { isHttpUrl } from '../../utils.js';
import { ringNode, setRingProgress } from './ring.js';
import { safeAddress } from './decorations.js';
import { t } from '../../i18n/engine.js';

const MAX_CELLS = 4;
const TAP_DELAY_MS = 300;
const FADE_MS = 400;
const READY_EVENT = 'mediaReady-';
const WAITING_AFTER_MS = 500;

/** Shows a file sharp inside `element`: an image, or a muted inline video for "VIDEO". */
export function injectMediaIntoElement(element, url, type) {
  if (!element || !url) return;
  const media = type === 'VIDEO'
    ? el('video', { className: 'media-content', src: url, muted: true, playsInline: true, preload: 'metadata' })
    : el('img', { className: 'media-content', src: url, alt: '', attrs: { draggable: 'false' } });
  element.querySelectorAll('.media-content, .media-play-badge').forEach((old) => old.remove());
  element.append(media);
  if (type === 'VIDEO') element.append(iconEl(chatAssets.play, 'chat-icon media-play-badge'));
  element.classList.add('is-sharp');
}

function previewLayer(preview) {
  const src = safeAddress(preview);
  return el('div', { className: 'media-preview', style: src ? { backgroundImage: `url("${src}")` } : {} });
}

/** Where a local file of the sender's own message is (album items with `localUrl`, or `mediaBlob`). */
function localUrlOf(record, item) {
  const local = Array.isArray(record.mediaItems) ? record.mediaItems.find((m) => (m.mediaId ?? m.id) === item.id) : null;
  if (local?.localUrl) return local.localUrl;
  return record.mediaBlob || null;
}

function tapHandler(onSingle, onDouble) {
  let timer = null;
  return (event) => {
    event.stopPropagation();
    if (timer) {
      clearTimeout(timer);
      timer = null;
      onDouble?.(event);
      return;
    }
    timer = setTimeout(() => {
      timer = null;
      onSingle();
    }, TAP_DELAY_MS);
  };
}

// Album state lives on its node: all items, and the ids whose file is present.
function albumState(node) {
  return node?._album || null;
}

/** Refreshes the progress ring and counter of the album inside `bubble` (or an album node). */
export function updateAlbumProgress(bubbleOrNode) {
  const node = bubbleOrNode?._album ? bubbleOrNode : bubbleOrNode?.querySelector?.('.media-grid, .media-single');
  const state = albumState(node);
  if (!state || !state.overlay) return;
  const share = state.items.length ? state.present.size / state.items.length : 1;
  setRingProgress(state.ring, share);
  if (share >= 1) {
    state.counter.textContent = t('download_ready');
    state.overlay.classList.add('is-fading');
    setTimeout(() => state.overlay?.remove(), FADE_MS);
    state.overlay = null;
  } else if (state.downloading) {
    state.counter.textContent = `${Math.round(share * 100)}%`;
  }
}

/** Shows a cell of an album sharp once its file is present. */
export function updateMosaicCell(mediaId, url, root = document) {
  let found = false;
  for (const cell of root.querySelectorAll('.media-cell')) {
    if (cell.dataset.mediaId !== String(mediaId)) continue;
    injectMediaIntoElement(cell, url, cell.dataset.type);
    found = true;
  }
  return found;
}

function completeSingle(frame, url) {
  const state = albumState(frame);
  if (state) state.present.add(frame.dataset.mediaId);
  if (state?.ring) setRingProgress(state.ring, 1);
  setTimeout(() => {
    state?.overlay?.remove();
    if (state) state.overlay = null;
    injectMediaIntoElement(frame, url, frame.dataset.type);
  }, FADE_MS);
}

/** Completes the ring of a single-item view and shows the file sharp 400 ms later. */
export function updateIndividualMedia(mediaId, url, root = document) {
  const frames = [...root.querySelectorAll('.media-single')].filter((frame) => frame.dataset.mediaId === String(mediaId));
  frames.forEach((frame) => completeSingle(frame, url));
  return frames.length > 0;
}

function markPresent(node, id) {
  const state = albumState(node);
  if (!state || state.present.has(id)) return;
  state.present.add(id);
  updateAlbumProgress(node);
}

function downloadOverlay(state, totalSize, label, onStart) {
  const ring = ringNode();
  const counter = el('span', { className: 'media-counter' }, formatBytes(totalSize));
  const overlay = el('button', { type: 'button', className: 'media-download', attrs: { 'aria-label': t('download_file') } }, ring.node, counter);
  overlay.addEventListener('click', (event) => {
    event.stopPropagation();
    if (state.downloading) return;
    state.downloading = true;
    ring.start();
    counter.textContent = label;
    onStart();
  });
  Object.assign(state, { ring, counter, overlay });
  return overlay;
}

/** Watches for files of `items` arriving later (relay, temporary copy) and fills `node`. */
function awaitFiles(node, items, onFile) {
  for (const item of items) {
    if (albumState(node).present.has(item.id)) continue;
    const listener = async (event) => {
      window.removeEventListener(READY_EVENT + item.id, listener);
      onFile(item, event.detail?.url || (await cachedMediaUrl(item.id)));
    };
    window.addEventListener(READY_EVENT + item.id, listener);
  }
}

// The local media store is read only once a bubble comes near the view: far ones never show it.
function whenNear(ctx, node, look) {
  if (ctx.lazy?.whenNear) ctx.lazy.whenNear(node, look);
  else look();
}

/**
 * ctx: {own, relay: {fetchItem, fetchAll}, openLightbox(items, index), onDoubleTap(event), lazy}
 * → the media node, or null when the content has no usable item.
 */
export function mediaNode(record, ctx) {
  const items = parseMediaItems(record.content);
  if (!items.length) return null;
  return items.length === 1 ? singleNode(record, items[0], ctx) : gridNode(record, items, ctx);
}

function singleNode(record, item, ctx) {
  const frame = el('div', { className: 'media-single', dataset: { mediaId: item.id, type: item.type } }, previewLayer(item.preview));
  const state = { items: [item], present: new Set(), downloading: false };
  frame._album = state;
  frame.addEventListener('click', tapHandler(() => ctx.openLightbox?.([item], 0), ctx.onDoubleTap));

  if (item.id.startsWith('http')) {
    if (isHttpUrl(item.id)) injectMediaIntoElement(frame, item.id, item.type);
    state.present.add(item.id);
    return frame;
  }
  const local = localUrlOf(record, item);
  if (local) {
    injectMediaIntoElement(frame, local, item.type);
    state.present.add(item.id);
    return frame;
  }
  const overlay = downloadOverlay(state, item.size, formatBytes(item.size), () => ctx.relay?.fetchItem(item));
  frame.append(overlay);
  awaitFiles(frame, [item], (_item, url) => completeSingle(frame, url));
  whenNear(ctx, frame, () => cachedMediaUrl(item.id).then((url) => {
    if (!url || state.present.has(item.id)) return;
    state.present.add(item.id);
    state.overlay?.remove();
    state.overlay = null;
    injectMediaIntoElement(frame, url, item.type);
  }));
  return frame;
}

function gridNode(record, items, ctx) {
  const shown = items.slice(0, MAX_CELLS);
  const grid = el('div', { className: `media-grid cells-${shown.length}` });
  const state = { items, present: new Set(), downloading: false };
  grid._album = state;
  const localAlbum = items.every((item) => localUrlOf(record, item));

  shown.forEach((item, index) => {
    const cell = el('div', { className: 'media-cell', dataset: { mediaId: item.id, type: item.type } }, previewLayer(item.preview));
    if (index === MAX_CELLS - 1 && items.length > MAX_CELLS) {
      cell.append(el('div', { className: 'media-more' }, `+${items.length - MAX_CELLS}`));
    }
    cell.addEventListener('click', tapHandler(() => ctx.openLightbox?.(items, index), ctx.onDoubleTap));
    grid.append(cell);
    const local = localUrlOf(record, item);
    if (local) injectMediaIntoElement(cell, local, item.type);
  });

  if (localAlbum) {
    items.forEach((item) => state.present.add(item.id));
    return grid;
  }
  const total = items.reduce((sum, item) => sum + (item.size || 0), 0);
  grid.append(downloadOverlay(state, total, t('downloading_album'), () => {
    Promise.resolve(ctx.relay?.fetchAll(items)).then(() => setTimeout(() => {
      if (state.overlay && state.present.size < items.length) state.counter.textContent = t('download_waiting');
    }, WAITING_AFTER_MS));
  }));
  awaitFiles(grid, items, (item, url) => {
    if (url) updateMosaicCell(item.id, url, grid);
    markPresent(grid, item.id);
  });
  whenNear(ctx, grid, () => Promise.all(items.map(async (item) => {
    const url = await cachedMediaUrl(item.id);
    if (!url) return;
    if (shown.includes(item)) updateMosaicCell(item.id, url, grid);
    state.present.add(item.id);
  })).then(() => {
    if (state.present.size === items.length) {
      state.overlay?.remove();
      state.overlay = null;
    } else {
      updateAlbumProgress(grid);
    }
  }));
  return grid;
}
