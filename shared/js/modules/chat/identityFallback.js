// Avatar identity as the chat needs it. The application shell publishes the same helpers for every
// page; until it does, these small stand-ins keep the chat drawing the same silhouettes.
// TODO(shell): import getUserColor and getAvatarIdentity from the shell once it exports them.
import { getFullImageUrl } from '../utils.js';
import { getDynamicUserIcon, getDynamicGroupIcon } from './chatAssets.js';

/** Hue = id × 137.508 mod 360, saturation 70 %, lightness 60 %; "#8A2BE2" without an id. */
export function getUserColor(id) {
  if (id === null || id === undefined || id === '') return '#8A2BE2';
  const n = Number(id);
  if (!Number.isFinite(n)) return '#8A2BE2';
  const hue = ((n * 137.508) % 360 + 360) % 360;
  return `hsl(${hue.toFixed(3).replace(/\.?0+$/, '')}, 70%, 60%)`;
}

/** True for an empty picture path or one containing "default" (no picture). */
export function isDefaultPicture(path) {
  return !path || String(path).includes('default');
}

/**
 * The picture to show for a user or group: {src, isDefault}. Without a picture the silhouette in
 * the id's colour.
 */
export function avatarSource(path, id, type = 'user') {
  if (isDefaultPicture(path)) {
    const colour = getUserColor(id);
    return { src: type === 'group' ? getDynamicGroupIcon(colour) : getDynamicUserIcon(colour), isDefault: true };
  }
  return { src: getFullImageUrl(path), isDefault: false };
}
