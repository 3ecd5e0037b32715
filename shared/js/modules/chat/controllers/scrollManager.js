// Scrolling of the message list: loading older pages near the top, the manual-scroll window, the
// sticky date label, the jump-to-bottom button with its unread counter, keeping the view anchored
// when the list changes size, and bringing a message into view (or teleporting to it).
const NEAR_BOTTOM_PX = 100;
const NEAR_TOP_PX = 100;
const MANUAL_WINDOW_MS = 1500;
const STICKY_HIDE_MS = 1500;
const STICKY_REACH_PX = 50;
const HIGHLIGHT_MS = 2200;
const PULSE_MS = 300;
const BOUNCE_MS = 1000;
// A smooth scroll counts as the interface's own until the engine says it ended (or this long).
const SMOOTH_LIMIT_MS = 2500;
const INSTANT_MS = 400;

/** The label of the last date separator that has passed within `reach` pixels of the list's top. */
export function stickyDateLabel(container, reach = STICKY_REACH_PX) {
  const top = container.getBoundingClientRect().top;
  let label = null;
  for (const separator of container.querySelectorAll('.date-separator')) {
    if (separator.getBoundingClientRect().top - top > reach) break;
    label = separator.textContent.trim();
  }
  return label;
}

/** The unread counter as shown on the badge. */
export function badgeText(count) {
  return count > 99 ? '99+' : String(count);
}

function restartAnimation(node, className, ms) {
  if (!node) return;
  node.classList.remove(className);
  void node.offsetWidth;
  node.classList.add(className);
  clearTimeout(node[`_${className}Timer`]);
  node[`_${className}Timer`] = setTimeout(() => node.classList.remove(className), ms);
}

/**
 * elements: {container, jumpButton, jumpBadge, stickyDate?}; deps: {state, loadOlder(),
 * onTeleport(elementId, highlight)}.
 */
export function createScrollManager(elements, deps) {
  const { container } = elements;
  const { state } = deps;
  let manualTimer = null;
  let programmaticTimer = null;
  let stickyTimer = null;
  let anchoringSuspended = false;
  let stuckToBottom = true;
  let dividerAnchored = false;
  let signalling = false;
  const stickyDate = elements.stickyDate || createStickyDate();

  function createStickyDate() {
    const host = container.parentElement;
    if (!host) return null;
    const node = document.createElement('div');
    node.className = 'sticky-date-header';
    node.setAttribute('aria-hidden', 'true');
    host.append(node);
    return node;
  }

  // Bubbles far from the view may be left undrawn, holding an estimated height (chat.css). A scroll
  // to a given bubble, and an animated one, are measured and made with every bubble drawn; a bubble
  // drawn once keeps its real height when it is left undrawn again.
  let drawingAll = false;
  function drawAll(on) {
    if (drawingAll === on) return;
    drawingAll = on;
    container.classList.toggle('draws-all', on);
  }

  const distanceFromBottom = () => container.scrollHeight - container.scrollTop - container.clientHeight;
  const isNearBottom = (px = NEAR_BOTTOM_PX) => distanceFromBottom() < px;

  /** Marks the interface's own scrolling (read marking and anchoring wait) for `ms`, or ends it. */
  function setProgrammaticScroll(on, ms = 400) {
    state.isProgrammaticScroll = Boolean(on);
    clearTimeout(programmaticTimer);
    if (on) {
      programmaticTimer = setTimeout(() => setProgrammaticScroll(false), ms);
      return;
    }
    drawAll(false);
    // What grew meanwhile was not anchored: a list kept at the bottom goes back there.
    keepBottom();
  }

  // Marks the scroll the interface is about to make; a smooth one lasts until its "scrollend".
  let smoothRun = 0;
  function ownScroll(smooth) {
    if (!smooth) return setProgrammaticScroll(true, INSTANT_MS);
    drawAll(true);
    const run = ++smoothRun;
    setProgrammaticScroll(true, SMOOTH_LIMIT_MS);
    container.addEventListener('scrollend', () => {
      if (run === smoothRun && state.isProgrammaticScroll) setProgrammaticScroll(false);
    }, { once: true });
  }

  function scrollToBottom(smooth = false) {
    ownScroll(smooth);
    if (container.scrollTo) container.scrollTo({ top: container.scrollHeight, behavior: smooth ? 'smooth' : 'auto' });
    else container.scrollTop = container.scrollHeight;
    stuckToBottom = true;
    dividerAnchored = false;
    setUnreadCount(0);
  }

  function centre(node, smooth) {
    drawAll(true);
    ownScroll(smooth);
    node.scrollIntoView?.({ block: 'center', behavior: smooth ? 'smooth' : 'auto' });
    dividerAnchored = node.classList?.contains('unread-divider') ?? false;
    stuckToBottom = false;
  }

  function drawBadge(pulse) {
    const badge = elements.jumpBadge;
    if (!badge) return;
    const count = state.unreadScrollCount;
    badge.hidden = count <= 0;
    badge.textContent = badgeText(count);
    if (pulse && count > 0) restartAnimation(badge, 'pulse', PULSE_MS);
  }

  function setUnreadCount(n) {
    const next = Math.max(0, Number(n) | 0);
    const changed = next !== state.unreadScrollCount;
    state.unreadScrollCount = next;
    drawBadge(changed);
  }

  /** A new message arrived below the view: count it and make the button bounce. */
  function incrementUnread() {
    setUnreadCount(state.unreadScrollCount + 1);
    restartAnimation(elements.jumpButton, 'bounce', BOUNCE_MS);
  }

  function decrementUnread() {
    if (state.unreadScrollCount > 0) setUnreadCount(state.unreadScrollCount - 1);
  }

  function updateJumpButton() {
    const away = !isNearBottom();
    if (elements.jumpButton) elements.jumpButton.hidden = !away;
    if (!away && state.unreadScrollCount) setUnreadCount(0);
  }

  function showStickyDate() {
    if (!stickyDate) return;
    const label = stickyDateLabel(container);
    if (label) {
      stickyDate.textContent = label;
      stickyDate.classList.add('is-visible');
    }
    clearTimeout(stickyTimer);
    stickyTimer = setTimeout(() => stickyDate.classList.remove('is-visible'), STICKY_HIDE_MS);
  }

  container.addEventListener('scroll', () => {
    updateJumpButton();
    if (signalling) return;
    showStickyDate();
    if (state.isProgrammaticScroll) return;
    stuckToBottom = isNearBottom();
    dividerAnchored = false;
    state.isManualScrolling = true;
    clearTimeout(manualTimer);
    manualTimer = setTimeout(() => { state.isManualScrolling = false; }, MANUAL_WINDOW_MS);
    if (container.scrollTop < NEAR_TOP_PX && state.hasMoreMessages && !state.isLoadingMore) deps.loadOlder?.();
  }, { passive: true });

  function mayAnchor() {
    return !anchoringSuspended && !state.isProgrammaticScroll && !state.isManualScrolling;
  }

  /** Keeps the divider centred, or the bottom in view, when the list changes size. */
  function anchor() {
    if (!mayAnchor()) return;
    const divider = dividerAnchored ? container.querySelector('.unread-divider') : null;
    if (divider) centre(divider, false);
    else if (stuckToBottom && !state.isLoadingMore && !isNearBottom(2)) scrollToBottom();
  }

  /**
   * Brings a list kept at the bottom back there when what it holds grew a little under the view
   * (a badge, a read mark); a view farther away was moved by the reader and stays.
   */
  function keepBottom() {
    if (!mayAnchor() || (dividerAnchored && container.querySelector('.unread-divider'))) return;
    if (stuckToBottom && !state.isLoadingMore && !isNearBottom(2) && isNearBottom()) scrollToBottom();
  }

  // Pictures and videos that finish loading change the list's height without a resize of it.
  container.addEventListener('load', anchor, true);
  if (typeof ResizeObserver === 'function') new ResizeObserver(anchor).observe(container);
  // So does what is added inside it: reaction badges, read marks, a bubble drawn again.
  if (typeof MutationObserver === 'function') new MutationObserver(() => keepBottom()).observe(container, { childList: true, subtree: true });

  elements.jumpButton?.addEventListener('click', () => scrollToBottom(true));

  /** Centres a present message (smoothly, with a 2200 ms flash when `highlight`); false when absent. */
  function bringIntoView(elementId, highlight = true) {
    const id = String(elementId).startsWith('msg-') ? String(elementId) : `msg-${elementId}`;
    const node = document.getElementById(id);
    if (!node || !container.contains(node)) return false;
    centre(node, highlight);
    if (highlight) restartAnimation(node, 'highlight-flash', HIGHLIGHT_MS);
    return true;
  }

  /** Brings a message into view; one that is not loaded is teleported to. */
  function scrollToMessage(elementId, highlight = true) {
    if (bringIntoView(elementId, highlight)) return true;
    const id = String(elementId).startsWith('msg-') ? String(elementId) : `msg-${elementId}`;
    deps.onTeleport?.(id, highlight);
    return false;
  }

  return {
    isNearBottom,
    scrollToBottom,
    scrollToMessage,
    bringIntoView,
    centre,
    setProgrammaticScroll,
    incrementUnread,
    decrementUnread,
    setUnreadCount,
    updateJumpButton,
    showJumpButton: () => { if (elements.jumpButton) elements.jumpButton.hidden = false; },
    suspendAnchoring: () => { anchoringSuspended = true; },
    resumeAnchoring: () => { anchoringSuspended = false; },
    /** Lets the displays that follow the view (read marks, the jump button) look again. */
    signalScroll: () => {
      updateJumpButton();
      signalling = true;
      try {
        container.dispatchEvent(new (container.ownerDocument.defaultView?.Event || Event)('scroll'));
      } finally {
        signalling = false;
      }
    },
  };
}
