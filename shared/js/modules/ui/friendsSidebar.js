// The friends sidebar: always shown on wide windows, a drawer on narrow ones; one load at a
// time; status dot and line per friend, kept current by "friend_status_update" and by a
// last-seen refresh every minute.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import { formatLastSeen } from '../formatters.js';
import { setAvatar } from './avatarIdentity.js';
import { getFullImageUrl, isHttpUrl } from '../utils.js';

export const WIDE_MIN_PX = 1024;
const REFRESH_MS = 60000;
const RESIZE_SETTLE_MS = 250;

/** Dot kind, line text and icon of a friend's status. */
export function friendStatus({ isOnline, currentApp, currentAppIcon, lastSeenAt }, now = new Date()) {
  if (isOnline && currentApp) return { dot: 'playing', text: t('status_playing', { app: currentApp }), icon: safeIcon(currentAppIcon) };
  if (isOnline) return { dot: 'online', text: t('status_online'), icon: null };
  return { dot: 'offline', text: formatLastSeen(lastSeenAt, now), icon: null };
}

/** An application icon address an <img> may load: data URLs of images, http(s) and backend paths. */
export function safeIcon(icon) {
  if (!icon) return null;
  const text = String(icon);
  if (/^data:image\/(png|jpeg|webp|gif);base64,[A-Za-z0-9+/=]+$/.test(text)) return text;
  if (/^[a-z][a-z0-9+.-]*:/i.test(text) && !isHttpUrl(text)) return null;
  const full = getFullImageUrl(text);
  return isHttpUrl(full) ? full : null;
}

function fromRecord(f) {
  return { isOnline: Boolean(f.is_online), currentApp: f.current_app || null, currentAppIcon: f.current_app_icon || null, lastSeenAt: f.last_seen_at || null };
}

export function initFriendsSidebar(win = window) {
  const sidebar = document.getElementById('friends-sidebar');
  const listEl = document.getElementById('friends-list');
  if (!sidebar || !listEl) return null;
  const overlay = document.getElementById('friends-overlay');
  const button = document.getElementById('friends-toggle-btn');
  const states = new Map(); // friend id (text) → { state, row parts }
  let loading = false;
  let loaded = false;
  let refreshTimer = null;

  const isWide = () => win.innerWidth >= WIDE_MIN_PX;

  function paint(id) {
    const entry = states.get(id);
    if (!entry) return;
    const status = friendStatus(entry.state);
    entry.dot.className = `status-dot ${status.dot}`;
    entry.line.textContent = status.text;
    entry.icon.hidden = !status.icon;
    if (status.icon) entry.icon.src = status.icon;
    else entry.icon.removeAttribute('src');
  }

  function row(f) {
    const id = String(f.id);
    const avatar = el('img', { className: 'friend-avatar', alt: '' });
    setAvatar(avatar, f.profile_pic_url, f.id, { padding: '6px' });
    const dot = el('span', { className: 'status-dot' });
    const icon = el('img', { className: 'friend-app-icon', alt: '', hidden: true });
    const line = el('span', { className: 'friend-status' });
    states.set(id, { state: fromRecord(f), dot, icon, line });
    const item = el('li', { className: 'friend-item', dataset: { userId: id } },
      el('a', { className: 'friend-link', href: `chat.html?userId=${encodeURIComponent(id)}` },
        el('span', { className: 'friend-avatar-wrap' }, avatar, dot),
        el('span', { className: 'friend-info' },
          el('span', { className: 'friend-name' }, f.username || t('user_fallback')),
          el('span', { className: 'friend-line' }, icon, line))));
    paint(id);
    return item;
  }

  function startRefresh() {
    clearInterval(refreshTimer);
    refreshTimer = setInterval(() => {
      for (const [id, entry] of states) if (!entry.state.isOnline) paint(id);
    }, REFRESH_MS);
  }

  async function load() {
    if (loading) return;
    loading = true;
    listEl.replaceChildren(el('li', { className: 'friends-empty' }, t('shell_friends_loading')));
    try {
      const res = await apiFetch('/api/user/friends');
      const friends = Array.isArray(res?.friends) ? res.friends : [];
      states.clear();
      listEl.replaceChildren(...(friends.length
        ? friends.map(row)
        : [el('li', { className: 'friends-empty' }, t('shell_friends_empty'))]));
      loaded = true;
      startRefresh();
    } catch (err) {
      console.error('[Friends] Error cargando amigos:', err);
      listEl.replaceChildren(el('li', { className: 'friends-error' }, err?.message || String(err)));
    } finally {
      loading = false;
    }
  }

  function setOpen(open) {
    sidebar.classList.toggle('open', open);
    overlay?.classList.toggle('show', open);
    if (!open) clearInterval(refreshTimer);
  }

  button?.addEventListener('click', () => {
    if (isWide()) load();
    else {
      setOpen(true);
      if (!loaded) load();
      else startRefresh();
    }
  });
  overlay?.addEventListener('click', () => setOpen(false));
  let resizeTimer = null;
  win.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { if (isWide() && !loaded) load(); }, RESIZE_SETTLE_MS);
  });
  if (isWide()) load();

  /** Applies a "friend_status_update" to the friend's row in place. */
  function onStatusUpdate(data = {}) {
    const id = String(data.userId ?? '');
    const entry = states.get(id);
    if (!entry) return;
    entry.state = {
      isOnline: Boolean(data.isOnline),
      currentApp: data.currentApp || null,
      currentAppIcon: data.currentAppIcon || null,
      lastSeenAt: !data.isOnline && data.lastSeenAt ? data.lastSeenAt : entry.state.lastSeenAt,
    };
    paint(id);
  }

  return { load, onStatusUpdate, isLoaded: () => loaded, stop: () => clearInterval(refreshTimer) };
}

/** Keeps the sidebar current from the shared connection. */
export function listenFriendStatus(socket, sidebar) {
  if (!socket?.on || !sidebar) return;
  socket.on('friend_status_update', (data) => sidebar.onStatusUpdate(data));
}
