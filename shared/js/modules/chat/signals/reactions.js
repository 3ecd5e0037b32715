// Reactions of the conversation: toggling one through the backend and telling the room, redrawing
// a message's badges from the backend, and the live "receive_reaction" refresh.
import { apiFetch } from '../../api.js';
import { findBubble, getRecord, setRecord, isTemporaryId } from '../render/record.js';
import { drawReactionBadges } from './reactionBadges.js';
import { openReactionDetails } from './reactionDetails.js';

const RECEIVE_VIBRATION_MS = 5;

// The running conversation (set when the feature starts): its state holds the room and socket.
let conversation = null;

const reactionsPath = (messageId, suffix = '') => `/api/chat/messages/${encodeURIComponent(messageId)}/${suffix}`;

function usableMessageId(messageId) {
  return messageId !== null && messageId !== undefined && messageId !== '' && !isTemporaryId(messageId);
}

/** Draws `reactions` under the bubble of `messageId` (the given bubble, or the one in the page). */
export function updateMessageReactionsUI(messageId, reactions, bubble = findBubble(messageId)) {
  if (!bubble) return null;
  const record = getRecord(bubble);
  if (record) setRecord(bubble, { ...record, reactions: Array.isArray(reactions) ? reactions : [] });
  return drawReactionBadges(bubble, reactions, {
    onToggle: (emoji) => handleReactionToggle(messageId, emoji),
    onDetails: () => openReactionDetails(messageId),
  });
}

/** Reads the message's reactions from the backend and redraws its badges. */
export async function refreshReactions(messageId) {
  if (!usableMessageId(messageId)) return;
  try {
    const res = await apiFetch(reactionsPath(messageId, 'reactions'));
    if (res?.success) updateMessageReactionsUI(messageId, Array.isArray(res.reactions) ? res.reactions : []);
  } catch (err) {
    console.error('❌ [Reacciones] Error actualizando reacciones:', err?.message || err);
  }
}

/** Toggles the user's reaction `emoji` on a message; true when the backend accepted it. */
export async function handleReactionToggle(messageId, emoji) {
  const value = String(emoji ?? '');
  if (!usableMessageId(messageId) || !value) return false;
  try {
    const res = await apiFetch(reactionsPath(messageId, 'react'), { method: 'POST', body: JSON.stringify({ emoji: value }) });
    if (!res?.success) {
      console.error('❌ [Reacciones] El servidor rechazó la reacción:', res?.message || res);
      return false;
    }
    const socket = conversation?.state?.socket;
    if (socket?.connected) socket.emit('send_reaction', { roomId: conversation.state.roomName, messageId, emoji: value });
    await refreshReactions(messageId);
    return true;
  } catch (err) {
    console.error('❌ [Reacciones] Error enviando reacción:', err?.message || err);
    return false;
  }
}

export { openReactionDetails };

/** Starts reactions for a conversation. deps: {state} (with `socket`). */
export function startReactions(deps) {
  conversation = { state: deps.state };
  const socket = deps.state.socket;
  socket?.off?.('receive_reaction');
  socket?.on?.('receive_reaction', ({ messageId } = {}) => {
    if (!findBubble(messageId)) return;
    refreshReactions(messageId);
    navigator.vibrate?.(RECEIVE_VIBRATION_MS);
  });
  window.handleReactionToggle = handleReactionToggle;
  window.openReactionDetails = openReactionDetails;
  return { handleReactionToggle, openReactionDetails, refreshReactions, updateMessageReactionsUI };
}
