// Avatar identity shared by every page that draws a person or a group: a stable colour per id,
// the silhouettes, and the picture-or-silhouette choice.
import { getFullImageUrl } from '../utils.js';
import { getDynamicUserIcon, getDynamicGroupIcon } from '../chat/chatAssets.js';

export { getDynamicUserIcon, getDynamicGroupIcon };

export const NO_ID_COLOUR = '#8A2BE2';

/** Hue = id × 137.508 mod 360, saturation 70 %, lightness 60 %; "#8A2BE2" without an id. */
export function getUserColor(id) {
  if (id === null || id === undefined || id === '') return NO_ID_COLOUR;
  const n = Number(id);
  if (!Number.isFinite(n)) return NO_ID_COLOUR;
  const hue = ((n * 137.508) % 360 + 360) % 360;
  return `hsl(${hue.toFixed(3).replace(/\.?0+$/, '')}, 70%, 60%)`;
}

/** True for an empty picture path or one containing "default" (no picture). */
export function isDefaultPicture(path) {
  return !path || String(path).includes('default');
}

/**
 * How to draw an avatar: {src, isDefault, style}. Without a picture the silhouette in the id's
 * colour over a translucent background with 15 % padding; otherwise the picture as a cover crop.
 * Users are round, groups have 12-pixel corners.
 */
export function getAvatarIdentity(path, id, type = 'user') {
  const radius = type === 'group' ? '12px' : '50%';
  if (isDefaultPicture(path)) {
    const colour = getUserColor(id);
    return {
      src: type === 'group' ? getDynamicGroupIcon(colour) : getDynamicUserIcon(colour),
      isDefault: true,
      style: { background: 'rgba(255,255,255,0.1)', padding: '15%', objectFit: 'contain', borderRadius: radius, boxSizing: 'border-box' },
    };
  }
  return { src: getFullImageUrl(path), isDefault: false, style: { objectFit: 'cover', borderRadius: radius } };
}

/** Sets an <img> to a user's picture, or to the silhouette in the user's colour with `padding` (pixels: a percentage would follow the container's width). */
export function setAvatar(img, path, id, { padding = '6px', type = 'user' } = {}) {
  const identity = getAvatarIdentity(path, id, type);
  img.src = identity.src;
  Object.assign(img.style, identity.style, identity.isDefault ? { padding } : { padding: '0', background: '' });
  img.classList.toggle('is-default-avatar', identity.isDefault);
  return identity;
}
