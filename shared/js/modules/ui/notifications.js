// The notification bell of the top bar: unread badge, the panel with its entries, marking read
// after the panel stays open, click behaviour per type and live "new_notification" events.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import { formatTimeAgo } from '../formatters.js';
import { setAvatar } from './avatarIdentity.js';
import { ensureLottiePlayer } from '../chat/lottiePlayer.js';
import { describeNotification, mergeIncoming, hasUnread, REMOVED_ON_CLICK } from './notificationEntries.js';

export const MARK_READ_DELAY_MS = 2500;
const SLIDE_OUT_MS = 300;

// The snippet's markup is built escaped by the chat snippet module.
function snippetNode(markup) {
  const node = el('span', { className: 'notif-snippet' });
  node.innerHTML = markup;
  ensureLottiePlayer(node);
  return node;
}

/** Sets up the bell, panel and live updates when the page has them; returns the panel's controller or null. */
export function initNotifications(socket, { navigate = (url) => { location.href = url; } } = {}) {
  const bell = document.getElementById('notification-bell-btn');
  const panel = document.getElementById('notification-panel');
  const listEl = document.getElementById('notification-list');
  const badge = document.getElementById('notification-badge');
  if (!bell || !panel || !listEl) return null;

  let list = [];
  let open = false;
  let markTimer = null;

  const updateBadge = () => { if (badge) badge.hidden = !hasUnread(list); };

  function renderEntry(n) {
    const entry = describeNotification(n);
    const avatar = el('img', { className: 'notif-avatar', alt: '' });
    setAvatar(avatar, n.sender_profile_pic_url, n.sender_id);
    const line = el('p', { className: 'notif-text' },
      el('strong', {}, n.sender_username || t('user_fallback')), ' ', entry.text,
      entry.snippet !== undefined ? [snippetNode(entry.snippet), entry.after] : null,
      entry.strong ? [' ', el('strong', {}, entry.strong)] : null);
    const item = el('li', {
      className: `notif-item${n.is_read ? '' : ' is-unread'}`,
      dataset: { id: n.notification_id, type: n.type },
      attrs: { role: 'button', tabindex: '0' },
      on: { click: () => onEntryClick(n, item, entry.link) },
    }, avatar, el('div', { className: 'notif-body' }, line, el('time', { className: 'notif-time' }, formatTimeAgo(n.created_at))),
    n.is_read ? null : el('span', { className: 'notif-dot', attrs: { 'aria-hidden': 'true' } }));
    return item;
  }

  function render() {
    listEl.replaceChildren(...(list.length
      ? list.map(renderEntry)
      : [el('li', { className: 'notif-empty' }, t('notif_empty'))]));
    updateBadge();
  }

  async function load() {
    listEl.replaceChildren(el('li', { className: 'notif-empty' }, t('loading')));
    try {
      const res = await apiFetch('/api/notifications');
      list = Array.isArray(res?.notifications) ? res.notifications : [];
      render();
    } catch (err) {
      listEl.replaceChildren(el('li', { className: 'notif-error' }, err?.message || String(err)));
    }
  }

  function markAllReadLater() {
    clearTimeout(markTimer);
    markTimer = setTimeout(() => {
      markTimer = null;
      if (!open || !badge || badge.hidden) return;
      list = list.map((n) => ({ ...n, is_read: true }));
      render();
      apiFetch('/api/notifications/mark-read', { method: 'POST' })
        .catch((err) => console.error('[Notifications] Error marcando como leídas:', err));
    }, MARK_READ_DELAY_MS);
  }

  function setOpen(next) {
    open = next;
    panel.classList.toggle('open', open);
    bell.setAttribute('aria-expanded', String(open));
    if (open) load().then(markAllReadLater);
    else clearTimeout(markTimer);
  }

  async function onEntryClick(n, item, link) {
    if (!n.is_read) {
      n.is_read = true;
      item.classList.remove('is-unread');
      item.querySelector('.notif-dot')?.remove();
      const body = n.type === 'new_message'
        ? { notificationId: null, senderId: n.sender_id, type: 'new_message' }
        : { notificationId: n.notification_id };
      if (n.type === 'new_message') {
        list = list.map((x) => (x.type === 'new_message' && String(x.sender_id) === String(n.sender_id) ? { ...x, is_read: true } : x));
      }
      apiFetch('/api/notifications/read-specific', { method: 'POST', body: JSON.stringify(body) })
        .catch((err) => console.error('[Notifications] Error marcando la notificación:', err));
      updateBadge();
    }
    if (!link) return;
    if (!REMOVED_ON_CLICK.has(n.type)) {
      navigate(link);
      return;
    }
    item.classList.add('is-leaving');
    try {
      await apiFetch(`/api/notifications/${encodeURIComponent(n.notification_id)}`, { method: 'DELETE' });
    } catch (err) {
      console.error('[Notifications] Error borrando la notificación:', err);
      navigate(link);
      return;
    }
    list = list.filter((x) => String(x.notification_id) !== String(n.notification_id));
    item.remove();
    updateBadge();
    setTimeout(() => navigate(link), SLIDE_OUT_MS);
  }

  bell.addEventListener('click', (e) => {
    e.stopPropagation();
    setOpen(!open);
  });
  document.addEventListener('click', (e) => {
    if (open && !panel.contains(e.target) && !bell.contains(e.target)) setOpen(false);
  });
  socket?.on?.('new_notification', (n) => {
    if (!n || typeof n !== 'object') return;
    list = mergeIncoming(list, n);
    if (open) render();
    else updateBadge();
  });

  load();
  return { load, isOpen: () => open, list: () => list };
}
