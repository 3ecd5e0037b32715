// "Ajuste de Fondo": pan, darkening and scale of a chat background in a phone-shaped preview,
// saved under the current theme id.
import { el } from '../dom.js';
import { openModal, closeModal } from '../ui/modal.js';
import { t } from '../i18n/engine.js';
import { ThemeMediaDB, readBackgroundsMap, writeBackgroundsMap } from './mediaDb.js';

const clamp = (v) => Math.min(100, Math.max(0, v));
// Stored positions are kept to a tenth of a per cent.
const tenth = (v) => Math.round(v * 10) / 10;

/** Stores `pending` (medium blob, type, thumbnail) and `settings` under `themeId`. */
export async function saveBackground(themeId, pending, view) {
  await ThemeMediaDB.put(themeId, pending.medium);
  const map = readBackgroundsMap();
  map[themeId] = {
    hasExtraMedia: true, type: pending.type, thumbnail: pending.thumbnail,
    opacity: view.darken / 100, size: view.size, positionX: tenth(view.x), positionY: tenth(view.y),
  };
  writeBackgroundsMap(map);
}

/** Opens the editor; `pending` may be null (saving then reports the missing medium). */
export function openBackgroundEditor(pending, { themeId, toast, onSaved }) {
  const view = { x: 50, y: 50, size: 'cover', darken: 40 };
  const address = pending?.medium ? URL.createObjectURL(pending.medium) : pending?.dataUrl;
  const medium = pending?.type === 'video'
    ? el('video', { className: 'theme-bg-medium', muted: true, loop: true, autoplay: true, playsInline: true, src: address || '' })
    : el('div', { className: 'theme-bg-medium' });
  if (pending?.type !== 'video' && address) medium.style.backgroundImage = `url("${address}")`;
  const shade = el('div', { className: 'theme-bg-shade' });
  const phone = el('div', { className: 'theme-bg-phone', id: 'theme-bg-phone' }, medium, shade,
    el('div', { className: 'theme-bg-bubbles' },
      el('span', { className: 'theme-bg-bubble is-received' }, t('tm_bg_drag')),
      el('span', { className: 'theme-bg-bubble is-sent' }, t('tm_bg_perfect'))));
  const percent = el('span', { className: 'theme-bg-percent', id: 'theme-bg-percent' });
  const slider = el('input', { type: 'range', min: '0', max: '90', value: String(view.darken), id: 'theme-bg-darken' });
  const scale = el('button', { type: 'button', className: 'btn btn-secondary btn-sm', id: 'theme-bg-scale' });
  const draw = () => {
    const position = `${view.x}% ${view.y}%`;
    if (medium.tagName === 'VIDEO') Object.assign(medium.style, { objectFit: view.size, objectPosition: position });
    else Object.assign(medium.style, { backgroundSize: view.size, backgroundPosition: position });
    shade.style.opacity = String(view.darken / 100);
    percent.textContent = `${view.darken}%`;
    scale.textContent = view.size === 'cover' ? t('tm_bg_cover') : t('tm_bg_contain');
  };
  slider.addEventListener('input', () => { view.darken = Number(slider.value); draw(); });
  scale.addEventListener('click', () => {
    view.size = view.size === 'cover' ? 'contain' : 'cover';
    if (view.size === 'contain') Object.assign(view, { x: 50, y: 50 });
    draw();
  });
  phone.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    phone.setPointerCapture?.(event.pointerId);
    let last = { x: event.clientX, y: event.clientY };
    const move = (e) => {
      const box = phone.getBoundingClientRect();
      view.x = clamp(view.x - ((e.clientX - last.x) / box.width) * 100);
      view.y = clamp(view.y - ((e.clientY - last.y) / box.height) * 100);
      last = { x: e.clientX, y: e.clientY };
      draw();
    };
    const up = () => {
      phone.removeEventListener('pointermove', move);
      phone.removeEventListener('pointerup', up);
    };
    phone.addEventListener('pointermove', move);
    phone.addEventListener('pointerup', up);
  });
  const save = el('button', { type: 'button', className: 'btn btn-primary', id: 'theme-bg-save', on: {
    click: async () => {
      if (!pending?.medium) {
        toast(t('tm_bg_no_media'));
        return;
      }
      try {
        await saveBackground(themeId(), pending, view);
        toast(t('tm_bg_saved'));
        closeModal(backdrop);
        onSaved?.();
      } catch (err) {
        console.error('[Themes] Error al guardar el fondo:', err);
        toast(t('tm_bg_error'));
      }
    },
  } }, t('tm_bg_save'));
  const cancel = el('button', { type: 'button', className: 'btn btn-secondary', on: { click: () => closeModal(backdrop) } }, t('tm_cancel'));
  const backdrop = el('div', { className: 'modal-backdrop theme-bg-editor', hidden: true },
    el('div', { className: 'modal theme-bg-box', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, t('tm_bg_title')), phone,
      el('label', { className: 'theme-bg-row' }, el('span', {}, t('tm_bg_darken')), slider, percent),
      el('div', { className: 'theme-bg-row' }, el('span', {}, t('tm_bg_scale')), scale),
      el('div', { className: 'modal-actions' }, cancel, save)));
  document.body.append(backdrop);
  draw();
  openModal(backdrop, { onClose: () => { backdrop.remove(); if (address?.startsWith('blob:')) URL.revokeObjectURL(address); }, focus: save });
  return { backdrop, view };
}
