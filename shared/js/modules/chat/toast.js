// The chat's toast: a pill near the bottom in the accent colour (red for errors), fading in after
// 50 ms and out after 3500 ms.
import { el } from '../dom.js';

const SHOW_AFTER_MS = 50;
const HIDE_AFTER_MS = 3500;
const REMOVE_AFTER_MS = 500;

/** type: "success", "error" or "info". */
export function showToast(text, type = 'info') {
  const toast = el('div', { className: `chat-toast is-${type}`, attrs: { role: type === 'error' ? 'alert' : 'status' } }, String(text ?? ''));
  // Toasts still on screen move up, so that none covers another.
  for (const older of document.querySelectorAll('.chat-toast')) {
    older.style.setProperty('--toast-lift', `${(parseFloat(older.style.getPropertyValue('--toast-lift')) || 0) + 48}px`);
  }
  document.body.append(toast);
  setTimeout(() => toast.classList.add('is-visible'), SHOW_AFTER_MS);
  setTimeout(() => {
    toast.classList.remove('is-visible');
    setTimeout(() => toast.remove(), REMOVE_AFTER_MS);
  }, HIDE_AFTER_MS);
  return toast;
}
