// The composer's bottom sheets: a `.sheet-backdrop` holding a `.sheet`, closed by its close button,
// a click on the backdrop or Escape.
import { openModal, closeModal } from '../ui/modal.js';

export function createSheet(backdrop, { onClose } = {}) {
  const sheet = {
    open(focus) {
      openModal(backdrop, { focus, onClose: () => onClose?.() });
    },
    close() {
      closeModal(backdrop);
    },
    get isOpen() {
      return !backdrop.hidden;
    },
  };
  for (const button of backdrop.querySelectorAll('[data-sheet-close]')) button.addEventListener('click', () => sheet.close());
  return sheet;
}

/** Calls `fn` `ms` after the last call. */
export function debounce(fn, ms) {
  let timer = null;
  const run = (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => fn(...args), ms);
  };
  run.cancel = () => clearTimeout(timer);
  return run;
}
