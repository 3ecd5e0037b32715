// The status line of a direct conversation's header: playing, online, last seen, or typing.
import { formatLastSeen } from '../formatters.js';
import { safeAddress } from './render/decorations.js';
import { t } from '../i18n/engine.js';

/** A status from a profile ("/api/user/profile/") or a "friend_status_update" payload. */
export function normaliseStatus(source = {}) {
  return {
    isOnline: Boolean(source.isOnline ?? source.is_online),
    app: source.currentApp ?? source.current_app ?? source.last_played_game ?? null,
    appIcon: source.currentAppIcon ?? source.current_app_icon ?? source.last_played_game_icon_url ?? null,
    lastSeenAt: source.lastSeenAt ?? source.last_seen_at ?? null,
  };
}

/** {text, state: "playing"|"online"|"offline", icon} of a status. */
export function describeStatus(status) {
  if (status.isOnline && status.app) return { text: t('status_playing', { app: status.app }), state: 'playing', icon: safeAddress(status.appIcon) };
  if (status.isOnline) return { text: t('status_online'), state: 'online', icon: '' };
  return { text: status.lastSeenAt ? formatLastSeen(status.lastSeenAt) : t('last_seen_offline'), state: 'offline', icon: '' };
}

/** elements: {statusText, statusDot} */
export function createHeaderStatus(elements) {
  let lastKnown = null;
  let typing = false;

  function draw(status) {
    const { text, state, icon } = describeStatus(status);
    elements.statusText.textContent = text;
    elements.statusText.classList.remove('is-typing');
    if (elements.statusDot) {
      elements.statusDot.hidden = false;
      elements.statusDot.className = `status-dot ${state}`;
      elements.statusDot.style.backgroundImage = icon ? `url("${icon}")` : '';
    }
  }

  /**
   * A status that is not a typing update is remembered, so typing updates and the minute
   * refresh redraw from it. A typing update carries {isTyping}.
   */
  function updateHeaderStatus(status, isTypingUpdate = false) {
    if (isTypingUpdate) {
      typing = Boolean(status?.isTyping);
      if (typing) {
        elements.statusText.textContent = t('status_typing');
        elements.statusText.classList.add('is-typing');
      } else if (lastKnown) {
        draw(lastKnown);
      }
      return;
    }
    lastKnown = normaliseStatus(status);
    if (!typing) draw(lastKnown);
  }

  return {
    updateHeaderStatus,
    getLastKnownStatus: () => lastKnown,
    /** The minute refresh: redraws an offline partner's last-seen text unless they type. */
    refreshLastSeen() {
      if (lastKnown && !lastKnown.isOnline && !typing) draw(lastKnown);
    },
  };
}
