// The quick profile card: opened at once with placeholders, then filled from the public profile;
// follow and unfollow for other users; a link to the full profile.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import { openModal, closeModal } from './modal.js';
import { setAvatar, isDefaultPicture } from './avatarIdentity.js';
import { getCurrentUserId } from '../state.js';
import { getFullImageUrl } from '../utils.js';
import { safeColour } from '../chat/inlineMarkup.js';

let card = null;

function build() {
  const parts = {
    cover: el('div', { className: 'qp-cover' }),
    avatar: el('img', { className: 'qp-avatar', alt: '' }),
    name: el('h2', { className: 'qp-name' }),
    roles: el('div', { className: 'qp-roles' }),
    followers: el('strong', {}, '0'),
    following: el('strong', {}, '0'),
    badges: el('div', { className: 'qp-badges' }),
    follow: el('button', { type: 'button', className: 'btn btn-primary qp-follow' }),
    full: el('button', { type: 'button', className: 'btn btn-secondary qp-full' }, t('shell_qp_full_profile')),
  };
  parts.backdrop = el('div', { className: 'modal-backdrop quick-profile', hidden: true },
    el('div', { className: 'modal qp-card', attrs: { role: 'dialog', 'aria-modal': 'true' } },
      parts.cover, parts.avatar, parts.name, parts.roles,
      el('div', { className: 'qp-counts' },
        el('span', {}, parts.followers, ' ', t('shell_qp_followers')),
        el('span', {}, parts.following, ' ', t('shell_qp_following'))),
      parts.badges,
      el('div', { className: 'modal-actions' }, parts.follow, parts.full)));
  document.body.append(parts.backdrop);
  return parts;
}

function showRoles(roles) {
  const list = Array.isArray(roles) ? roles.filter((r) => r && r.name) : [];
  card.roles.replaceChildren(...(list.length
    ? list.map((r) => el('span', { className: 'qp-role', style: { '--role-colour': safeColour(r.color) || 'var(--color-text-secondary)' } }, r.name))
    : [el('span', { className: 'qp-role-none' }, t('shell_qp_no_roles'))]));
}

function setFollowLabel(following) {
  card.follow.textContent = t(following ? 'shell_qp_following_button' : 'shell_qp_follow');
  card.follow.dataset.following = String(following);
}

/** Opens the card of user `userId`; `memberData.roles` (name, color) are shown when given. */
export async function openQuickProfile(userId, memberData = {}) {
  if (!card) card = build();
  const id = String(userId);
  const passedRoles = Array.isArray(memberData?.roles) && memberData.roles.length ? memberData.roles : null;
  card.current = id;
  setAvatar(card.avatar, null, id, { padding: '14px' });
  card.cover.style.backgroundImage = '';
  card.name.textContent = t('loading');
  card.roles.replaceChildren(el('span', { className: 'qp-role-none' }, t('loading')));
  if (passedRoles) showRoles(passedRoles);
  card.followers.textContent = '0';
  card.following.textContent = '0';
  card.badges.replaceChildren();
  card.follow.hidden = true;
  card.full.onclick = () => { location.href = `user_profile.html?id=${encodeURIComponent(id)}`; };
  openModal(card.backdrop);
  try {
    const res = await apiFetch(`/api/user/profile/${encodeURIComponent(id)}`);
    if (card.current !== id) return;
    const p = res?.data || {};
    if (!isDefaultPicture(p.profile_pic_url)) setAvatar(card.avatar, p.profile_pic_url, id);
    if (p.cover_pic_url) card.cover.style.backgroundImage = `url("${encodeURI(getFullImageUrl(p.cover_pic_url))}")`;
    card.name.textContent = p.username || t('user_fallback');
    card.followers.textContent = String(Number(p.followers_count) || 0);
    card.following.textContent = String(Number(p.following_count) || 0);
    const badges = Array.isArray(p.user_badges_data) ? p.user_badges_data.filter((b) => b && b.image_url) : [];
    card.badges.replaceChildren(...badges.map((b) => el('img', { className: 'qp-badge', src: getFullImageUrl(b.image_url), alt: b.name || '', title: b.name || '' })));
    if (!passedRoles) showRoles(p.roles);
    const self = String(getCurrentUserId() ?? '') === id;
    card.follow.hidden = self;
    if (!self) {
      setFollowLabel(Boolean(p.is_followed_by_user));
      card.follow.onclick = () => toggleFromCard(id);
    }
  } catch (err) {
    console.error('[QuickProfile] Error:', err);
    if (card.current === id) card.name.textContent = t('shell_qp_error');
  }
}

async function toggleFromCard(id) {
  card.follow.disabled = true;
  try {
    await window.toggleFollow(id);
    if (card.current === id) setFollowLabel(card.follow.dataset.following !== 'true');
  } catch {
    // toggleFollow has logged it; the button keeps its state.
  } finally {
    card.follow.disabled = false;
  }
}

export function closeQuickProfile() {
  if (card) closeModal(card.backdrop);
}
