// The pages' alert and confirm dialogs on the design system's modals. Each is built once per page
// on first use, after the "app_alert" texts are loaded. Messages are shown as plain text.
import { el } from '../dom.js';
import { openModal, closeModal } from './modal.js';
import { loadTranslations, t } from '../i18n/engine.js';

const ALERT_ICONS = { success: '✅', error: '❌', warning: '⚠️', info: 'ℹ️' };

let alertDialog = null;
let confirmDialog = null;

function buildDialog(kind, buttons) {
  const icon = el('div', { className: 'app-dialog-icon', attrs: { 'aria-hidden': 'true' } });
  const message = el('p', { className: 'modal-text app-dialog-message' });
  const backdrop = el('div', { className: `modal-backdrop app-dialog app-${kind}`, hidden: true },
    el('div', { className: 'modal app-dialog-box', attrs: { role: kind === 'alert' ? 'alertdialog' : 'dialog', 'aria-modal': 'true' } },
      icon, message, el('div', { className: 'modal-actions' }, buttons)));
  document.body.append(backdrop);
  return { backdrop, icon, message };
}

async function textsReady() {
  await loadTranslations('app_alert').catch((err) => console.warn('[AppAlert] Textos no cargados:', err));
}

/** Shows `message` with the icon of `type`; resolves when closed (button or click outside). */
export async function showAppAlert(message, type = 'info') {
  if (!alertDialog) {
    await textsReady();
    const ok = el('button', { type: 'button', className: 'btn btn-primary app-dialog-ok' }, t('app_alert_accept'));
    alertDialog = { ...buildDialog('alert', [ok]), ok };
    ok.addEventListener('click', () => closeModal(alertDialog.backdrop));
  }
  const dialog = alertDialog;
  closeModal(dialog.backdrop);
  dialog.icon.textContent = ALERT_ICONS[type] || ALERT_ICONS.info;
  dialog.message.textContent = String(message ?? '');
  return new Promise((resolve) => openModal(dialog.backdrop, { focus: dialog.ok, onClose: () => resolve() }));
}

/** Asks `message`; resolves true on "Confirmar", false on "Cancelar", Escape or a click outside. */
export async function showAppConfirm(message) {
  if (!confirmDialog) {
    await textsReady();
    const cancel = el('button', { type: 'button', className: 'btn btn-secondary app-dialog-cancel' }, t('app_alert_cancel'));
    const ok = el('button', { type: 'button', className: 'btn btn-primary app-dialog-confirm' }, t('app_alert_confirm'));
    confirmDialog = { ...buildDialog('confirm', [cancel, ok]), ok, cancel, answer: false };
    ok.addEventListener('click', () => { confirmDialog.answer = true; closeModal(confirmDialog.backdrop); });
    cancel.addEventListener('click', () => closeModal(confirmDialog.backdrop));
  }
  const dialog = confirmDialog;
  closeModal(dialog.backdrop);
  dialog.icon.textContent = '❓';
  dialog.message.textContent = String(message ?? '');
  dialog.answer = false;
  return new Promise((resolve) => openModal(dialog.backdrop, { focus: dialog.ok, onClose: () => resolve(dialog.answer) }));
}
