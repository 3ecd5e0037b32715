// The dialog that presents a newly unlocked badge: the first unseen one at start-up and every
// "badge_unlocked" event. Closing it marks the user's new badges seen.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import { openModal, closeModal } from './modal.js';
import { safeIcon } from './friendsSidebar.js';

let modal = null;

function build() {
  const image = el('img', { className: 'badge-modal-image', alt: '' });
  const name = el('p', { className: 'badge-modal-name' });
  const ok = el('button', { type: 'button', className: 'btn btn-primary' }, t('accept'));
  const backdrop = el('div', { className: 'modal-backdrop badge-modal', hidden: true },
    el('div', { className: 'modal badge-modal-box', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      el('h2', { className: 'modal-title' }, t('shell_badge_title')), image, name,
      el('div', { className: 'modal-actions' }, ok)));
  document.body.append(backdrop);
  ok.addEventListener('click', () => closeModal(backdrop));
  return { backdrop, image, name, ok };
}

/** Shows `badge` ({name, image_url}). */
export function showBadgeModal(badge) {
  if (!badge) return;
  if (!modal) modal = build();
  const src = safeIcon(badge.image_url);
  modal.image.hidden = !src;
  if (src) modal.image.src = src;
  else modal.image.removeAttribute('src');
  modal.name.textContent = badge.name || '';
  navigator.vibrate?.(200);
  openModal(modal.backdrop, {
    focus: modal.ok,
    onClose: () => apiFetch('/api/badges/mark-seen', { method: 'POST' }).catch((err) => console.error('[Badges] mark-seen falló:', err)),
  });
}

export function initBadgeListener(socket) {
  socket?.on?.('badge_unlocked', (badge) => showBadgeModal(badge));
}

/** Shows the first badge granted but not seen yet. */
export async function checkUnseenBadges() {
  try {
    const res = await apiFetch('/api/badges/unseen');
    const badges = Array.isArray(res?.badges) ? res.badges : [];
    if (badges.length) showBadgeModal(badges[0]);
  } catch (err) {
    console.error('[Badges] Error consultando insignias nuevas:', err);
  }
}
