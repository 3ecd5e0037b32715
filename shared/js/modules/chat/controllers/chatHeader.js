// The conversation header: placeholder silhouette first, then the group's name, picture and member
// count, or the partner's picture, frame, name and live status.
import { getAvatarIdentity, getUserColor } from '../../ui/avatarIdentity.js';
import { safeAddress } from '../render/decorations.js';
import { getDynamicGroupIcon, getDynamicUserIcon } from '../chatAssets.js';
import { t } from '../../i18n/engine.js';

/** elements: {avatar, frame, name, statusText, statusDot, info} */
export function createChatHeader(elements, state) {
  function setAvatar(src, { isDefault, group, padding }) {
    elements.avatar.src = src;
    elements.avatar.classList.toggle('is-default', isDefault);
    elements.avatar.classList.toggle('is-group', group);
    elements.avatar.style.padding = isDefault ? `${padding}px` : '';
  }

  /** The silhouette in the group's or partner's colour before anything is loaded. */
  function drawPlaceholder() {
    const group = state.kind === 'group';
    const id = group ? state.groupId : state.partnerId;
    const colour = getUserColor(id);
    setAvatar(group ? getDynamicGroupIcon(colour) : getDynamicUserIcon(colour), { isDefault: true, group, padding: 6 });
    elements.name.textContent = t('header_loading');
  }

  function open(url) {
    return () => {
      location.href = url;
    };
  }

  function drawGroup(group) {
    if (!group) return;
    if (group.name) elements.name.textContent = group.name;
    const { src, isDefault } = getAvatarIdentity(group.photo_url, state.groupId, 'group');
    setAvatar(src, { isDefault, group: true, padding: 6 });
    if (elements.statusDot) elements.statusDot.hidden = true;
    if (group.member_count !== undefined && group.member_count !== null) setMemberCount(group.member_count);
    elements.info.onclick = open(`group_info.html?groupId=${encodeURIComponent(state.groupId)}`);
  }

  function setMemberCount(count) {
    elements.statusText.textContent = `${count} ${t('members_suffix')}`;
    elements.statusText.classList.add('is-count');
  }

  function drawPartner(profile) {
    if (!profile) return;
    if (profile.username) elements.name.textContent = profile.username;
    const { src, isDefault } = getAvatarIdentity(profile.profile_pic_url, state.partnerId, 'user');
    setAvatar(src, { isDefault, group: false, padding: 6 });
    const frame = safeAddress(profile.equipped_frame);
    if (elements.frame) {
      elements.frame.hidden = !frame;
      if (frame) elements.frame.src = frame;
    }
    elements.info.onclick = open(`group_info.html?userId=${encodeURIComponent(state.partnerId)}`);
  }

  /** "group_details_updated": new name and picture; the count when the payload has one. */
  function applyGroupDetails(payload = {}) {
    if (payload.name) elements.name.textContent = payload.name;
    if (payload.photoUrl !== undefined) {
      const { src, isDefault } = getAvatarIdentity(payload.photoUrl, state.groupId, 'group');
      setAvatar(src, { isDefault, group: true, padding: 6 });
    }
    if (payload.member_count !== undefined && payload.member_count !== null) setMemberCount(payload.member_count);
  }

  return { drawPlaceholder, drawGroup, drawPartner, applyGroupDetails, setMemberCount };
}
