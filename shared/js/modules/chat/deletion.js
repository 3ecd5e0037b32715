// Deleting one's own message: the confirmation dialog, the backend call, and the bubble's exit.
import { apiFetch } from '../api.js';
import { findBubble } from './render/record.js';
import { refreshAllMessageGroups } from './render/grouping.js';
import { stopActiveAudioForMessage } from './audioPlayer.js';
import { askConfirmation } from './dialogs.js';

const EXIT_MS = 300;

/** Removes date separators left without a message below them. */
export function dropEmptySeparators(container) {
  for (const separator of container.querySelectorAll('.date-separator')) {
    let next = separator.nextElementSibling;
    while (next && !next.classList.contains('message-bubble') && !next.classList.contains('date-separator')) next = next.nextElementSibling;
    if (!next || next.classList.contains('date-separator')) separator.remove();
  }
}

/** deps: {container, dialog, onRemoved(messageId)} */
export function createDeletion(deps) {
  /** Removes a bubble with a 300 ms fade and shrink, stopping its audio, then regroups. */
  function removeMessageFromDOM(messageId) {
    const bubble = findBubble(messageId);
    if (!bubble || bubble.classList.contains('is-removing')) return false;
    stopActiveAudioForMessage(messageId);
    bubble.classList.add('is-removing');
    setTimeout(() => {
      bubble.remove();
      dropEmptySeparators(deps.container);
      refreshAllMessageGroups(deps.container);
    }, EXIT_MS);
    deps.onRemoved?.(messageId);
    return true;
  }

  /** Asks for confirmation, deletes on the backend and removes the bubble; failures are logged. */
  async function deleteMessage(messageId) {
    if (!(await askConfirmation(deps.dialog))) return false;
    try {
      const res = await apiFetch(`/api/chat/messages/${encodeURIComponent(messageId)}`, { method: 'DELETE' });
      if (!res?.success) {
        console.error('❌ [Chat] No se pudo eliminar el mensaje:', messageId, res?.message);
        return false;
      }
      removeMessageFromDOM(messageId);
      return true;
    } catch (err) {
      console.error('❌ [Chat] Error eliminando mensaje:', err?.message || err);
      return false;
    }
  }

  return { deleteMessage, removeMessageFromDOM };
}
