// Opening and closing of the page's modal dialogs (a `.modal-backdrop` holding a `.modal`):
// Escape and a click on the backdrop close the one on top; focus returns where it was.

const open = [];

function onKeydown(event) {
  if (event.key !== 'Escape' || open.length === 0) return;
  event.preventDefault();
  closeModal(open.at(-1).backdrop);
}

/** Shows `backdrop`; `onClose` runs once when it is closed by any means. */
export function openModal(backdrop, { onClose, focus } = {}) {
  if (open.some((entry) => entry.backdrop === backdrop)) return;
  const entry = { backdrop, onClose, returnFocus: document.activeElement };
  entry.onBackdropClick = (event) => {
    if (event.target === backdrop) closeModal(backdrop);
  };
  backdrop.addEventListener('mousedown', entry.onBackdropClick);
  open.push(entry);
  if (open.length === 1) document.addEventListener('keydown', onKeydown);
  backdrop.hidden = false;
  focus?.focus();
}

/** Hides `backdrop` if it is open. */
export function closeModal(backdrop) {
  const index = open.findIndex((entry) => entry.backdrop === backdrop);
  if (index === -1) return;
  const [entry] = open.splice(index, 1);
  backdrop.removeEventListener('mousedown', entry.onBackdropClick);
  if (open.length === 0) document.removeEventListener('keydown', onKeydown);
  backdrop.hidden = true;
  entry.returnFocus?.focus?.();
  entry.onClose?.();
}
