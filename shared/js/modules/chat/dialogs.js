// The chat's small dialogs on the design system's modals: an alert with a title, and the
// confirmation of a page-provided dialog.
import { el } from '../dom.js';
import { openModal, closeModal } from '../ui/modal.js';
import { t } from '../i18n/engine.js';

/** Shows an alert with a title and a text (line breaks kept); resolves when it is closed. */
export function showChatAlert(title, text) {
  return new Promise((resolve) => {
    const ok = el('button', { type: 'button', className: 'btn btn-primary' }, t('accept'));
    const backdrop = el('div', { className: 'modal-backdrop chat-alert', hidden: true },
      el('div', { className: 'modal', attrs: { role: 'alertdialog', 'aria-modal': 'true' } },
        el('h2', { className: 'modal-title' }, title),
        el('p', { className: 'modal-text', style: { whiteSpace: 'pre-line' } }, text),
        el('div', { className: 'modal-actions' }, ok)));
    document.body.append(backdrop);
    ok.addEventListener('click', () => closeModal(backdrop));
    openModal(backdrop, {
      focus: ok,
      onClose: () => {
        backdrop.remove();
        resolve();
      },
    });
  });
}

/**
 * Opens a confirmation dialog of the page (a `.modal-backdrop` with buttons `[data-action="confirm"]`
 * and `[data-action="cancel"]`); resolves true when confirmed, false otherwise.
 */
export function askConfirmation(backdrop) {
  return new Promise((resolve) => {
    let answer = false;
    const confirm = backdrop.querySelector('[data-action="confirm"]');
    const cancel = backdrop.querySelector('[data-action="cancel"]');
    const onConfirm = () => {
      answer = true;
      closeModal(backdrop);
    };
    const onCancel = () => closeModal(backdrop);
    confirm?.addEventListener('click', onConfirm);
    cancel?.addEventListener('click', onCancel);
    openModal(backdrop, {
      focus: cancel,
      onClose: () => {
        confirm?.removeEventListener('click', onConfirm);
        cancel?.removeEventListener('click', onCancel);
        resolve(answer);
      },
    });
  });
}
