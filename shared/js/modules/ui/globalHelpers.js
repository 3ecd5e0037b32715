// Functions that markup calls directly, published on the window by the shell.
import { apiFetch } from '../api.js';
import { NavigationState } from '../navigation.js';
import { applyBubbleTheme } from './bubbleTheme.js';
import { openQuickProfile } from './quickProfile.js';

/** Follows or unfollows `targetUserId`; answers the backend's reply. */
export async function toggleFollow(targetUserId) {
  try {
    return await apiFetch(`/api/user/follow/${encodeURIComponent(targetUserId)}`, { method: 'POST' });
  } catch (err) {
    console.error('Error en toggleFollow:', err);
    throw err;
  }
}

export function safeBack() {
  NavigationState.safeBack(window);
}

export function installGlobalHelpers(win = window) {
  Object.assign(win, { toggleFollow, applyBubbleTheme: () => applyBubbleTheme(), safeBack, openQuickProfile, NavigationState });
}
