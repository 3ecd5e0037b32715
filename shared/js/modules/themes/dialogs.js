// Dialogs of the themes page: the trial warning, the small menu of a library entry, the choice of
// what to edit and the palette builder.
import { el } from '../dom.js';
import { openModal, closeModal } from '../ui/modal.js';
import { t } from '../i18n/engine.js';
import { PROPERTIES, toHex } from './palette.js';

/** A modal with a title, optional text and action buttons [label, handler, className]. */
export function choiceDialog({ title, text, actions, className = '' }) {
  const buttons = actions.map(([label, handler, cls = 'btn-secondary']) => el('button', {
    type: 'button', className: `btn ${cls}`,
    on: { click: () => { closeModal(backdrop); handler?.(); } },
  }, label));
  const backdrop = el('div', { className: `modal-backdrop theme-dialog ${className}`, hidden: true },
    el('div', { className: 'modal', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, title),
      text ? el('p', { className: 'modal-text' }, text) : null,
      el('div', { className: 'modal-actions theme-dialog-actions' }, buttons)));
  document.body.append(backdrop);
  openModal(backdrop, { onClose: () => backdrop.remove(), focus: buttons[0] });
  return backdrop;
}

export function showTrialWarning({ onSave, onCancel }) {
  return choiceDialog({
    title: t('tm_warning_title'),
    text: t('tm_warning_text'),
    className: 'theme-warning',
    actions: [[t('tm_save_current'), onSave, 'btn-primary'], [t('tm_cancel_preview'), onCancel]],
  });
}

/**
 * The small menu of a library entry at the pointer, kept inside the window. `pressPointer` is the
 * touch that opened it: the click that touch sends when lifted is not a choice of an item.
 */
export function showEntryMenu(x, y, { onEdit, onDelete, pressPointer }) {
  document.querySelector('.theme-entry-menu')?.remove();
  const close = () => {
    menu.remove();
    document.removeEventListener('pointerdown', outside, true);
  };
  const outside = (event) => { if (!menu.contains(event.target)) close(); };
  const item = (label, handler, cls) => el('button', {
    type: 'button', className: `theme-menu-item ${cls}`, attrs: { role: 'menuitem' },
    on: {
      click: (event) => {
        if (pressPointer !== undefined && event.pointerId === pressPointer) return;
        close();
        handler();
      },
    },
  }, label);
  const menu = el('div', { className: 'theme-entry-menu', attrs: { role: 'menu' } },
    item(`✏️ ${t('tm_edit')}`, onEdit, 'is-edit'), item(`🗑️ ${t('tm_delete')}`, onDelete, 'is-delete'));
  menu.style.left = `${Math.max(0, Math.min(x, window.innerWidth - 160))}px`;
  menu.style.top = `${Math.max(0, Math.min(y, window.innerHeight - 80))}px`;
  document.body.append(menu);
  setTimeout(() => document.addEventListener('pointerdown', outside, true), 0);
  return menu;
}

export function showEditChoice({ onColors, onBackground }) {
  return choiceDialog({
    title: t('tm_edit_title'),
    actions: [[`🎨 ${t('tm_edit_colors')}`, onColors], [`🖼️ ${t('tm_edit_background')}`, onBackground]],
  });
}

/** Any CSS colour as #RRGGBB through the browser's own colour parsing. */
export function colourToHex(value) {
  const probe = document.createElement('span');
  probe.style.color = '#000000';
  probe.style.color = String(value ?? '');
  document.body.append(probe);
  const computed = getComputedStyle(probe).color;
  probe.remove();
  return toHex(computed);
}

const LABEL_KEYS = ['tm_color_bg', 'tm_color_surface', 'tm_color_ui', 'tm_color_accent', 'tm_color_text', 'tm_color_text_secondary', 'tm_color_border'];

/**
 * The builder: one colour input per property. `onLive(name, value)` runs on every change,
 * `onCreate(palette)` on "Crear Tema", `onCancel` when closed any other way.
 */
export function openBuilder(start, { onLive, onCreate, onCancel }) {
  let created = false;
  const inputs = PROPERTIES.map((name) => el('input', {
    type: 'color', className: 'theme-builder-input', value: colourToHex(start[name]),
    dataset: { property: name }, on: { input: (e) => onLive(name, e.target.value) },
  }));
  const rows = PROPERTIES.map((name, i) => el('label', { className: 'theme-builder-row' },
    el('span', { className: 'theme-builder-label' }, t(LABEL_KEYS[i])), inputs[i]));
  const create = el('button', { type: 'button', className: 'btn btn-primary', id: 'theme-builder-create', on: {
    click: () => {
      created = true;
      closeModal(backdrop);
      onCreate(Object.fromEntries(inputs.map((input) => [input.dataset.property, input.value.toUpperCase()])));
    },
  } }, t('tm_create'));
  const cancel = el('button', { type: 'button', className: 'btn btn-secondary', id: 'theme-builder-cancel', on: { click: () => closeModal(backdrop) } }, t('tm_cancel'));
  const backdrop = el('div', { className: 'modal-backdrop theme-builder', hidden: true },
    el('div', { className: 'modal', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, t('tm_builder_title')),
      el('div', { className: 'theme-builder-rows' }, rows),
      el('div', { className: 'modal-actions' }, cancel, create)));
  document.body.append(backdrop);
  openModal(backdrop, {
    focus: inputs[0],
    onClose: () => {
      backdrop.remove();
      if (!created) onCancel();
    },
  });
  return backdrop;
}
