// Scrolling of the message list: staying at the bottom, loading older pages near the top, the
// jump-to-bottom button with its unread counter, and bringing a message into view.
const NEAR_BOTTOM_PX = 100;
const NEAR_TOP_PX = 100;
const MANUAL_WINDOW_MS = 1500;
const HIGHLIGHT_MS = 2200;
const PULSE_MS = 300;
const BOUNCE_MS = 1000;

/** elements: {container, jumpButton, jumpBadge}; deps: {state, loadOlder(), onTeleport(id, highlight)} */
export function createScrollManager(elements, deps) {
  const { container } = elements;
  const { state } = deps;
  let manualTimer = null;
  let programmaticTimer = null;

  const distanceFromBottom = () => container.scrollHeight - container.scrollTop - container.clientHeight;
  const isNearBottom = (px = NEAR_BOTTOM_PX) => distanceFromBottom() < px;

  function setProgrammaticScroll(on, ms = 400) {
    state.isProgrammaticScroll = on;
    clearTimeout(programmaticTimer);
    if (on) programmaticTimer = setTimeout(() => { state.isProgrammaticScroll = false; }, ms);
  }

  function scrollToBottom(smooth = false) {
    setProgrammaticScroll(true);
    container.scrollTo?.({ top: container.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
    if (!container.scrollTo) container.scrollTop = container.scrollHeight;
    setUnreadCount(0);
  }

  function centre(node, smooth) {
    setProgrammaticScroll(true, smooth ? 800 : 400);
    node.scrollIntoView?.({ block: 'center', behavior: smooth ? 'smooth' : 'auto' });
  }

  function drawBadge(pulse = true) {
    const count = state.unreadScrollCount;
    if (!elements.jumpBadge) return;
    elements.jumpBadge.hidden = count <= 0;
    elements.jumpBadge.textContent = count > 99 ? '99+' : String(count);
    if (pulse && count > 0) {
      elements.jumpBadge.classList.remove('pulse');
      void elements.jumpBadge.offsetWidth;
      elements.jumpBadge.classList.add('pulse');
      setTimeout(() => elements.jumpBadge.classList.remove('pulse'), PULSE_MS);
    }
  }

  function setUnreadCount(n) {
    const next = Math.max(0, n | 0);
    const changed = next !== state.unreadScrollCount;
    state.unreadScrollCount = next;
    drawBadge(changed);
  }

  function incrementUnread() {
    setUnreadCount(state.unreadScrollCount + 1);
    elements.jumpButton?.classList.add('bounce');
    setTimeout(() => elements.jumpButton?.classList.remove('bounce'), BOUNCE_MS);
  }

  function decrementUnread() {
    if (state.unreadScrollCount > 0) setUnreadCount(state.unreadScrollCount - 1);
  }

  function updateJumpButton() {
    const away = !isNearBottom();
    if (elements.jumpButton) elements.jumpButton.hidden = !away;
    if (!away && state.unreadScrollCount) setUnreadCount(0);
  }

  container.addEventListener('scroll', () => {
    updateJumpButton();
    if (state.isProgrammaticScroll) return;
    state.isManualScrolling = true;
    clearTimeout(manualTimer);
    manualTimer = setTimeout(() => { state.isManualScrolling = false; }, MANUAL_WINDOW_MS);
    if (container.scrollTop < NEAR_TOP_PX && state.hasMoreMessages && !state.isLoadingMore) deps.loadOlder?.();
  }, { passive: true });

  // Pictures and videos that finish loading keep a list that sat at the bottom at the bottom.
  let stuckToBottom = true;
  container.addEventListener('scroll', () => { stuckToBottom = isNearBottom(); }, { passive: true });
  container.addEventListener('load', () => {
    if (stuckToBottom && !state.isManualScrolling && !state.isLoadingMore) scrollToBottom();
  }, true);
  // The same when the list itself gets smaller (the reply bar opens, the window shrinks).
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(() => {
      if (stuckToBottom && !state.isManualScrolling && !state.isLoadingMore && !isNearBottom(2)) scrollToBottom();
    }).observe(container);
  }

  elements.jumpButton?.addEventListener('click', () => {
    scrollToBottom(true);
    setUnreadCount(0);
  });

  /** Brings a message into view (centred), flashing it unless `highlight` is false. */
  function scrollToMessage(elementId, highlight = true) {
    const id = String(elementId).startsWith('msg-') ? String(elementId) : `msg-${elementId}`;
    const node = document.getElementById(id);
    if (!node) {
      deps.onTeleport?.(id, highlight);
      return false;
    }
    centre(node, highlight);
    if (highlight) {
      node.classList.remove('highlight-flash');
      void node.offsetWidth;
      node.classList.add('highlight-flash');
      setTimeout(() => node.classList.remove('highlight-flash'), HIGHLIGHT_MS);
    }
    return true;
  }

  return {
    isNearBottom,
    scrollToBottom,
    scrollToMessage,
    centre,
    setProgrammaticScroll,
    incrementUnread,
    decrementUnread,
    setUnreadCount,
    updateJumpButton,
    signalScroll: () => container.dispatchEvent(new Event('scroll')),
  };
}
