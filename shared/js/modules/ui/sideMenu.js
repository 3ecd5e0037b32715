// The side menu: opening and closing (button, overlay, edge swipes), role-gated entries, the
// user's data, the missions dot, the coin balance and logging out.
import { apiFetch } from '../api.js';
import { t, getFormatLocale } from '../i18n/engine.js';
import { fillIcons } from './menuIcons.js';
import { setAvatar } from './avatarIdentity.js';
import { getFullImageUrl } from '../utils.js';
import { showAppConfirm } from './appDialogs.js';
import { NavigationState } from '../navigation.js';

const EDGE_PX = 40;
const SWIPE_PX = 50;

const $ = (id) => document.getElementById(id);

/** Whether an entry limited to `data-roles` is shown to `role`. */
export function entryVisibleTo(entry, role) {
  const roles = (entry.dataset.roles || '').split(/\s+/).filter(Boolean);
  return roles.length === 0 || roles.includes(String(role ?? ''));
}

function watchSwipes(setOpen, isOpen) {
  let start = null;
  document.addEventListener('touchstart', (e) => {
    const touch = e.touches[0];
    start = touch ? { x: touch.clientX, y: touch.clientY } : null;
  }, { passive: true });
  document.addEventListener('touchend', (e) => {
    const touch = e.changedTouches[0];
    if (!start || !touch) return;
    const dx = touch.clientX - start.x;
    if (!isOpen() && start.x < EDGE_PX && dx > SWIPE_PX) setOpen(true);
    else if (isOpen() && dx < -SWIPE_PX) setOpen(false);
    start = null;
  }, { passive: true });
}

/** Logs out after confirmation: token and recorded path gone, sign-in page opened. */
export async function logOut(confirmFn = showAppConfirm) {
  if (!(await confirmFn(t('shell_logout_confirm')))) return false;
  localStorage.removeItem('authToken');
  NavigationState.clearPath();
  location.href = 'index.html';
  return true;
}

/** Sets up the menu when the page has one; returns { setOpen, load } or null. */
export function initSideMenu() {
  const menu = $('side-menu');
  const overlay = $('side-menu-overlay');
  if (!menu) return null;
  fillIcons(menu);
  const isOpen = () => menu.classList.contains('open');
  const setOpen = (open) => {
    menu.classList.toggle('open', open);
    overlay?.classList.toggle('show', open);
  };
  $('menu-toggle-btn')?.addEventListener('click', () => setOpen(!isOpen()));
  overlay?.addEventListener('click', () => setOpen(false));
  $('logout-btn')?.addEventListener('click', () => logOut());
  watchSwipes(setOpen, isOpen);
  return { setOpen, load: loadSideMenuData };
}

/** Fills the menu from "/api/user/me" and "/api/user/missions" (asked in parallel). */
export async function loadSideMenuData() {
  const [me, missions] = await Promise.allSettled([apiFetch('/api/user/me'), apiFetch('/api/user/missions')]);
  if (me.status === 'fulfilled' && me.value?.data) showUser(me.value.data);
  else console.error('[SideMenu] Error cargando el usuario:', me.reason);
  if (missions.status === 'fulfilled') {
    const list = Array.isArray(missions.value?.missions) ? missions.value.missions : [];
    const dot = $('missions-dot');
    if (dot) dot.hidden = !list.some((m) => m && m.is_completed === false);
  } else {
    console.error('[SideMenu] Error cargando misiones:', missions.reason);
  }
}

function showUser(user) {
  const id = user.userId ?? user.id;
  $('side-menu-username').textContent = user.username || t('user_fallback');
  const avatar = $('side-menu-avatar');
  setAvatar(avatar, user.profile_pic_url, id, { padding: '12px' });
  if (user.equipped_frame) avatar.dataset.frameUrl = user.equipped_frame;
  $('side-menu-profile-link').href = `user_profile.html?id=${encodeURIComponent(id)}`;
  const header = $('side-menu-header');
  if (user.cover_pic_url) header.style.backgroundImage = `url("${encodeURI(getFullImageUrl(user.cover_pic_url))}")`;
  $('side-menu-level').textContent = `Lvl. ${Number(user.level) || 1}`;
  const progress = Math.min(100, Math.max(0, Number(user.progress) || 0));
  $('side-menu-progress').style.width = `${progress}%`;
  $('side-menu-coin-balance').textContent = (Number(user.coins) || 0).toLocaleString(getFormatLocale());
  for (const entry of document.querySelectorAll('#side-menu [data-roles]')) entry.hidden = !entryVisibleTo(entry, user.role);
}
