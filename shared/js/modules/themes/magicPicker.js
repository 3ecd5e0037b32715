// "Tema Mágico": seven draggable pins over a picture; each takes the colour of the pixel under it.
import { el } from '../dom.js';
import { openModal, closeModal } from '../ui/modal.js';
import { t } from '../i18n/engine.js';
import { PROPERTIES } from './palette.js';

export const PIN_LABELS = ['BG', 'SRF', 'UI', 'ACC', 'TXT', 'TX2', 'BRD'];
const LEGEND_KEYS = ['tm_legend_bg', 'tm_legend_surface', 'tm_legend_ui', 'tm_legend_accent', 'tm_legend_text', 'tm_legend_text_secondary', 'tm_legend_border'];
export const PIN_START = PIN_LABELS.map((_, i) => ({ x: [10, 25, 40, 55, 70, 85, 90][i], y: i % 2 === 0 ? 20 : 70 }));

/** The rgb() colour of the canvas pixel at (xPct, yPct) of its area, clamped inside; black when empty. */
export function pixelColour(canvas, xPct, yPct) {
  if (!canvas.width || !canvas.height) return 'rgb(0, 0, 0)';
  const x = Math.min(canvas.width - 1, Math.max(0, Math.floor((xPct / 100) * canvas.width)));
  const y = Math.min(canvas.height - 1, Math.max(0, Math.floor((yPct / 100) * canvas.height)));
  const [r, g, b] = canvas.getContext('2d', { willReadFrequently: true }).getImageData(x, y, 1, 1).data;
  return `rgb(${r}, ${g}, ${b})`;
}

/** Opens the picker over `source` (image or video frame); `onSave(palette)` gets the seven colours. */
export function openMagicPicker(source, { onSave }) {
  const canvas = el('canvas', { className: 'theme-picker-canvas' });
  canvas.width = source.videoWidth || source.naturalWidth || source.width || 0;
  canvas.height = source.videoHeight || source.naturalHeight || source.height || 0;
  if (canvas.width && canvas.height) canvas.getContext('2d', { willReadFrequently: true }).drawImage(source, 0, 0, canvas.width, canvas.height);
  const stage = el('div', { className: 'theme-picker-stage' }, canvas);
  const positions = PIN_START.map((p) => ({ ...p }));
  const dots = LEGEND_KEYS.map(() => el('span', { className: 'theme-legend-dot' }));
  const legend = el('div', { className: 'theme-picker-legend' },
    LEGEND_KEYS.map((key, i) => el('span', { className: 'theme-legend-item' }, dots[i], t(key))));
  const pins = PIN_LABELS.map((label, i) => {
    const pin = el('div', { className: 'theme-pin', dataset: { index: i }, attrs: { role: 'slider', 'aria-label': label } }, label);
    stage.append(pin);
    return pin;
  });
  const colours = () => positions.map((p) => pixelColour(canvas, p.x, p.y));
  const paint = (i) => {
    const colour = pixelColour(canvas, positions[i].x, positions[i].y);
    Object.assign(pins[i].style, { left: `${positions[i].x}%`, top: `${positions[i].y}%`, background: colour });
    dots[i].style.background = colour;
  };
  pins.forEach((pin, i) => {
    paint(i);
    pin.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      pin.setPointerCapture?.(event.pointerId);
      const move = (e) => {
        const box = stage.getBoundingClientRect();
        positions[i].x = Math.min(100, Math.max(0, ((e.clientX - box.left) / (box.width || 1)) * 100));
        positions[i].y = Math.min(100, Math.max(0, ((e.clientY - box.top) / (box.height || 1)) * 100));
        paint(i);
      };
      const up = () => {
        pin.removeEventListener('pointermove', move);
        pin.removeEventListener('pointerup', up);
      };
      pin.addEventListener('pointermove', move);
      pin.addEventListener('pointerup', up);
    });
  });
  const save = el('button', { type: 'button', className: 'btn btn-primary', id: 'theme-picker-save', on: {
    click: () => {
      const picked = colours();
      closeModal(backdrop);
      onSave(Object.fromEntries(PROPERTIES.map((name, i) => [name, picked[i]])));
    },
  } }, t('tm_save_theme'));
  const cancel = el('button', { type: 'button', className: 'btn btn-secondary', on: { click: () => closeModal(backdrop) } }, t('tm_cancel'));
  const backdrop = el('div', { className: 'modal-backdrop theme-picker', hidden: true },
    el('div', { className: 'modal theme-picker-box', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, t('tm_picker_title')), stage, legend,
      el('div', { className: 'modal-actions' }, cancel, save)));
  document.body.append(backdrop);
  openModal(backdrop, { onClose: () => backdrop.remove(), focus: save });
  return { backdrop, colours };
}
