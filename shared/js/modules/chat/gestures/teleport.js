// Teleport: bringing a message that is not loaded into view. The backend says how many newer
// messages lie after it; one history page that reaches back that far replaces the list, and the
// message is centred and flashed.
import { apiFetch } from '../../api.js';
import { t } from '../../i18n/engine.js';

export const EXTRA_MESSAGES = 15;
export const ANNOUNCE_ABOVE = 200;
const SLOW_ABOVE = 100;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The page size that reaches a message with `offsetNeeded` newer ones, plus some context. */
export function teleportLimit(offsetNeeded) {
  return Math.max(0, Number(offsetNeeded) || 0) + EXTRA_MESSAGES;
}

/**
 * deps (read when used): {state, history: {historyPath, renderMessagesList}, scroll: {bringIntoView,
 * showJumpButton, signalScroll}, lazy: {pause, resume}, hooks: {clearTypingIndicator}, showToast};
 * wait(ms) for tests.
 * Returns teleport(elementId, highlight) → true when the message was found.
 */
export function createTeleport(deps, { wait = pause } = {}) {
  let running = null;

  async function run(elementId, highlight) {
    const messageId = String(elementId).replace(/^msg-/, '');
    const toast = (text, type = 'info') => deps.showToast?.(text, type);
    toast(t('teleport_loading'));
    deps.lazy?.pause?.();
    try {
      const context = await apiFetch(`/api/chat/messages/${encodeURIComponent(messageId)}/context`);
      if (!context?.success) {
        toast(t('teleport_deleted'), 'error');
        return false;
      }
      const limit = teleportLimit(context.offsetNeeded);
      if (limit > ANNOUNCE_ABOVE) toast(t('teleport_syncing', { value: limit }));
      const path = deps.history.historyPath(0, limit);
      if (!path) throw new Error('conversación sin id');
      const page = await apiFetch(path);
      if (!page?.success) throw new Error(page?.message || 'historial rechazado');
      const messages = Array.isArray(page.messages) ? page.messages : [];
      // A new history: nobody is typing in it until the next typing event says so.
      deps.state.typingUsers?.clear();
      deps.hooks?.clearTypingIndicator?.();
      deps.history.renderMessagesList(messages, false);
      deps.state.currentOffset = messages.length;
      deps.state.hasMoreMessages = Boolean(page.hasMore);
      await wait(limit > SLOW_ABOVE ? 500 : 250);
      if (!deps.scroll.bringIntoView(`msg-${messageId}`, highlight)) {
        toast(t('teleport_missing'), 'error');
        return false;
      }
      deps.scroll.showJumpButton?.();
      return true;
    } catch (err) {
      console.error('❌ [Chat] Error en teletransporte:', err?.message || err);
      toast(t('teleport_failed'), 'error');
      return false;
    } finally {
      deps.lazy?.resume?.();
      deps.scroll?.signalScroll?.();
    }
  }

  /** One teleport at a time: a second request while one runs joins it. */
  return function teleport(elementId, highlight = true) {
    running ??= run(elementId, highlight).finally(() => { running = null; });
    return running;
  };
}
