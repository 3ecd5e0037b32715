// The comment menu: a 600 ms press on a comment (touch) or a secondary click (mouse) opens it at
// the pointer with "Copiar texto" and, on one's own comments, "Eliminar", which asks first and
// fades the comment and its replies out once the backend removed them.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { openModal, closeModal } from '../ui/modal.js';
import { showToast } from '../ui/toast.js';
import { copyToClipboard } from '../chat/gestures/clipboard.js';
import { addToCounts } from './commentView.js';

const PRESS_MS = 600;
const EDGE_RIGHT_PX = 210;
const EDGE_BOTTOM_PX = 160;
const PRESS_VIBRATION_MS = 30;
const FADE_MS = 400;

/** Where the menu goes for a pointer at (x, y), kept 210 px from the right and 160 px from the bottom. */
export function menuPosition(x, y, width, height) {
  return { left: Math.max(8, Math.min(x, width - EDGE_RIGHT_PX)), top: Math.max(8, Math.min(y, height - EDGE_BOTTOM_PX)) };
}

/** deps: {list, myId}. Returns {open(comment, x, y), close()}. */
export function createCommentMenu({ list, myId }) {
  let target = null; // { id, raw, authorId, element }
  let pressTimer = null;

  const copyItem = el('button', { type: 'button', className: 'comment-menu-item' }, `📋 ${t('copy_text')}`);
  const deleteItem = el('button', { type: 'button', className: 'comment-menu-item is-danger' }, `🗑️ ${t('delete')}`);
  const menu = el('div', { className: 'comment-menu', hidden: true, attrs: { role: 'menu' } }, copyItem, deleteItem);
  const menuBackdrop = el('div', { className: 'comment-menu-backdrop', hidden: true });
  const confirmButton = el('button', { type: 'button', className: 'btn btn-danger' }, t('delete'));
  const cancelButton = el('button', { type: 'button', className: 'btn btn-secondary' }, t('cancel'));
  const dialogError = el('p', { className: 'form-message comment-delete-error', dataset: { tone: 'error' }, attrs: { role: 'alert' } });
  const dialog = el('div', { className: 'modal-backdrop comment-delete-dialog', hidden: true },
    el('div', { className: 'modal', attrs: { role: 'alertdialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, t('delete_confirm_title')),
      el('p', { className: 'modal-text' }, t('delete_confirm_text')), dialogError,
      el('div', { className: 'modal-actions' }, cancelButton, confirmButton)));
  document.body.append(menuBackdrop, menu, dialog);

  function close() {
    menu.hidden = true;
    menuBackdrop.hidden = true;
  }

  function open(comment, x, y) {
    target = { id: comment.dataset.commentId, raw: comment.dataset.raw ?? '', authorId: comment.dataset.userId, element: comment };
    deleteItem.hidden = String(target.authorId) !== String(myId);
    const pos = menuPosition(x, y, window.innerWidth, window.innerHeight);
    menu.style.left = `${pos.left}px`;
    menu.style.top = `${pos.top}px`;
    menuBackdrop.hidden = false;
    menu.hidden = false;
  }

  async function confirmDelete() {
    const doomed = target;
    if (!doomed) return;
    confirmButton.disabled = true;
    dialogError.textContent = '';
    try {
      const res = await apiFetch(`/api/posts/comment/${encodeURIComponent(doomed.id)}`, { method: 'DELETE' });
      if (!res?.success) throw new Error(res?.message || '');
      closeModal(dialog);
      const element = doomed.element;
      const removed = 1 + element.querySelectorAll('.comment').length;
      const parent = element.parentElement?.closest('.comment');
      element.classList.add('is-removing');
      setTimeout(() => {
        element.remove();
        if (parent) addToCounts(parent, -removed);
        list.dispatchEvent(new CustomEvent('comments-changed'));
      }, FADE_MS);
    } catch (err) {
      console.error('[Comments] Error al eliminar:', err?.message || err);
      dialogError.textContent = t('comment_delete_error', { value: err?.message || '' });
    } finally {
      confirmButton.disabled = false;
    }
  }

  copyItem.addEventListener('click', () => {
    close();
    if (target) copyToClipboard(target.raw, { toast: (text, type) => showToast(text, type, { kind: 'page' }) });
  });
  deleteItem.addEventListener('click', () => {
    close();
    dialogError.textContent = '';
    openModal(dialog, { focus: cancelButton });
  });
  cancelButton.addEventListener('click', () => closeModal(dialog));
  confirmButton.addEventListener('click', confirmDelete);
  menuBackdrop.addEventListener('click', close);

  const commentAt = (event) => {
    if (event.target.closest('button, a, video, .comment-media')) return null;
    return event.target.closest('.comment');
  };
  list.addEventListener('contextmenu', (event) => {
    const comment = commentAt(event);
    if (!comment) return;
    event.preventDefault();
    open(comment, event.clientX, event.clientY);
  });
  const cancelPress = () => { clearTimeout(pressTimer); pressTimer = null; };
  list.addEventListener('touchstart', (event) => {
    const comment = commentAt(event);
    if (!comment) return;
    const touch = event.touches[0];
    cancelPress();
    pressTimer = setTimeout(() => {
      navigator.vibrate?.(PRESS_VIBRATION_MS);
      open(comment, touch.clientX, touch.clientY);
    }, PRESS_MS);
  }, { passive: true });
  list.addEventListener('touchmove', cancelPress, { passive: true });
  list.addEventListener('touchend', cancelPress);

  return { open, close, confirmDelete };
}
