// The reaction details dialog: who reacted to a message, with which emoji and when. A person
// opens their profile.
import { el } from '../../dom.js';
import { apiFetch } from '../../api.js';
import { openModal, closeModal } from '../../ui/modal.js';
import { avatarNode } from '../render/decorations.js';
import { formatTimeAgo } from '../../formatters.js';
import { t } from '../../i18n/engine.js';
import { emojiNode } from './emojiView.js';

const AVATAR_PX = 38;
const ROW_EMOJI_PX = 22;

let dialog = null;

function buildDialog() {
  const list = el('div', { className: 'reaction-details-list', attrs: { 'aria-live': 'polite' } });
  const close = el('button', { type: 'button', className: 'reaction-details-close', attrs: { 'aria-label': t('close') } }, '✕');
  const backdrop = el('div', { className: 'modal-backdrop reaction-details', hidden: true },
    el('div', { className: 'modal reaction-details-modal', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('div', { className: 'reaction-details-head' },
        el('h2', { className: 'modal-title' }, t('reactions_title')),
        close),
      list));
  close.addEventListener('click', () => closeModal(backdrop));
  document.body.append(backdrop);
  return { backdrop, list, close };
}

function notice(text, className = 'reaction-details-notice') {
  return el('p', { className }, text);
}

function userRow(user) {
  const row = el('button', { type: 'button', className: 'reaction-details-user', dataset: { userId: user.user_id } },
    avatarNode({ path: user.profile_pic_url, id: user.user_id, size: AVATAR_PX, padding: 4, className: 'reaction-details-avatar' }),
    el('span', { className: 'reaction-details-who' },
      el('span', { className: 'reaction-details-name' }, user.username || t('user_fallback')),
      el('span', { className: 'reaction-details-time' }, formatTimeAgo(user.created_at))),
    emojiNode(user.emoji, ROW_EMOJI_PX, 'reaction-details-emoji'));
  row.addEventListener('click', () => {
    location.href = `user_profile.html?id=${encodeURIComponent(user.user_id)}`;
  });
  return row;
}

/** Opens the dialog for a message and fills it from the backend. */
export async function openReactionDetails(messageId) {
  if (!dialog?.backdrop.isConnected) dialog = buildDialog();
  const { backdrop, list, close } = dialog;
  const request = String(messageId);
  backdrop.dataset.messageId = request;
  list.replaceChildren(notice(t('reactions_loading'), 'reaction-details-notice is-loading'));
  openModal(backdrop, { focus: close });
  let rows;
  try {
    const res = await apiFetch(`/api/chat/messages/${encodeURIComponent(messageId)}/reactions/details`);
    if (!res?.success) throw new Error(res?.message || 'respuesta sin éxito');
    const users = Array.isArray(res.users) ? res.users.filter((u) => u && u.user_id !== undefined && u.user_id !== null) : [];
    rows = users.length ? users.map(userRow) : [notice(t('reactions_none'))];
  } catch (err) {
    console.error('❌ [Reacciones] Error cargando detalles:', err?.message || err);
    rows = [notice(t('reactions_error'), 'reaction-details-notice is-error')];
  }
  // A later opening for another message owns the dialog now.
  if (backdrop.dataset.messageId === request) list.replaceChildren(...rows);
}
