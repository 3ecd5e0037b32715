// The toast shown when a mission is completed.
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { showToast } from './toast.js';

/** Slides in "🏆 ¡Misión Completada!" with `title (+reward 🪙)`; gone 4.5 s later. */
export function showMissionToast(title, rewardCoins) {
  return showToast([
    el('span', { className: 'mission-toast-icon', attrs: { 'aria-hidden': 'true' } }, '🏆'),
    el('div', { className: 'mission-toast-body' },
      el('strong', { className: 'mission-toast-title' }, t('mission_completed_title')),
      el('span', { className: 'mission-toast-line' }, `${title ?? ''} (+${rewardCoins ?? 0} 🪙)`)),
  ], 'success', { kind: 'mission' });
}

let listener = null;
/** Listens for "mission_completed" on `socket`, exactly once however often it is called. */
export function initMissionListener(socket) {
  if (!socket?.on) return;
  if (listener) socket.off?.('mission_completed', listener);
  listener = (data = {}) => showMissionToast(data.title, data.reward);
  socket.on('mission_completed', listener);
}
