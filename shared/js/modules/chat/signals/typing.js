// Typing signals: the user's own typing status sent to the room (one start per burst, a stop 3 s
// after the last keystroke or at once on sending), and the others typing shown as an avatar stack
// with animated dots at the end of the list ("Escribiendo..." in a direct conversation's header).
import { el } from '../../dom.js';
import { sameId, isUsableId } from '../rooms.js';
import { avatarStack } from './avatarStack.js';
import { t } from '../../i18n/engine.js';

export const TYPING_IDLE_MS = 3000;
const NEAR_BOTTOM_PX = 150;
const TYPER_AVATAR_PX = 32;
const TYPER_OVERLAP_PX = 16;
const TYPER_PADDING_PX = 5;

/** deps: the controller's dependencies ({state, myId, container, headerStatus, scroll}). */
export function startTyping(deps) {
  const { state, container } = deps;
  const isGroup = () => state.kind === 'group';
  let typing = false;
  let idleTimer = null;
  let indicator = null;

  // ---- own status ----
  function emitStatus(isTyping) {
    const socket = state.socket;
    if (!socket?.connected) return;
    socket.emit('typing_status', {
      roomName: state.roomName,
      userId: deps.myId,
      receiverId: isGroup() ? null : state.partnerId,
      group_id: isGroup() ? Number(state.groupId) : null,
      isTyping,
    });
  }

  function stopAfterIdle() {
    idleTimer = null;
    typing = false;
    emitStatus(false);
  }

  /** Each change of the message box. */
  function onInput() {
    if (!typing) {
      typing = true;
      emitStatus(true);
    }
    clearTimeout(idleTimer);
    idleTimer = setTimeout(stopAfterIdle, TYPING_IDLE_MS);
  }

  /** Sending a message ends typing at once. */
  function forceStopTyping() {
    clearTimeout(idleTimer);
    idleTimer = null;
    typing = false;
    const socket = state.socket;
    if (socket?.connected) socket.emit('typing_status', { roomName: state.roomName, userId: deps.myId, isTyping: false });
  }

  // ---- others typing ----
  function syncHeader() {
    if (isGroup()) return;
    deps.headerStatus?.updateHeaderStatus?.({ isTyping: state.typingUsers.has(String(state.partnerId)) }, true);
  }

  function buildIndicator() {
    return el('div', { className: 'typing-indicator', attrs: { role: 'status', 'aria-label': t('typing_label') } },
      el('div', { className: 'typing-avatars' }),
      el('div', { className: 'typing-bubble', attrs: { 'aria-hidden': 'true' } },
        el('span', { className: 'typing-dot' }), el('span', { className: 'typing-dot' }), el('span', { className: 'typing-dot' })));
  }

  function scrollIfNearBottom() {
    const distance = container.scrollHeight - container.scrollTop - container.clientHeight;
    if (distance > NEAR_BOTTOM_PX) return;
    deps.scroll?.setProgrammaticScroll?.(true, 800);
    if (container.scrollTo) container.scrollTo({ top: container.scrollHeight, behavior: 'smooth' });
    else container.scrollTop = container.scrollHeight;
  }

  /** Redraws the indicator from the typing map. */
  function updateTypingDisplay() {
    syncHeader();
    if (!state.typingUsers.size) {
      removeIndicator();
      return;
    }
    const people = [...state.typingUsers].map(([id, picture]) => ({ id, picture }));
    indicator ??= buildIndicator();
    indicator.querySelector('.typing-avatars').replaceChildren(
      avatarStack(people, { size: TYPER_AVATAR_PX, overlap: TYPER_OVERLAP_PX, padding: TYPER_PADDING_PX, className: 'typing-stack' }));
    if (indicator.parentNode !== container || indicator !== container.lastElementChild) container.append(indicator);
    scrollIfNearBottom();
  }

  function removeIndicator() {
    indicator?.remove();
    indicator = null;
  }

  /** Removes the indicator (the typing map is cleared by whoever calls it). */
  function clearTypingIndicator() {
    removeIndicator();
    syncHeader();
  }

  function belongsHere(payload) {
    if (isGroup()) return sameId(payload.group_id, state.groupId);
    return !isUsableId(payload.group_id) && sameId(payload.userId, state.partnerId);
  }

  const socket = state.socket;
  socket?.off?.('user_typing_update');
  socket?.on?.('user_typing_update', (payload = {}) => {
    if (state.isKicked || !isUsableId(payload.userId) || sameId(payload.userId, deps.myId)) return;
    if (!belongsHere(payload)) return;
    const id = String(payload.userId);
    if (payload.isTyping) state.typingUsers.set(id, payload.profile_pic_url ?? null);
    else state.typingUsers.delete(id);
    updateTypingDisplay();
  });

  return {
    onInput,
    forceStopTyping,
    isCurrentlyTyping: () => typing,
    updateTypingDisplay,
    clearTypingIndicator,
    getTypingIndicatorEl: () => indicator,
  };
}
