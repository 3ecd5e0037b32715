// The message record each bubble carries (as JSON text), and the bubble ids.
import { isSystemNotice } from '../contentTags.js';

export const BUBBLE_PREFIX = 'msg-';

export function bubbleId(messageId) {
  return `${BUBBLE_PREFIX}${messageId}`;
}

/** The bubble of a message in `root` (the document by default), or null. */
export function findBubble(messageId, root = document) {
  if (messageId === null || messageId === undefined) return null;
  const id = bubbleId(messageId);
  if (root.getElementById) return root.getElementById(id);
  return [...root.querySelectorAll('.message-bubble')].find((bubble) => bubble.id === id) || null;
}

export function isTemporaryId(id) {
  return String(id ?? '').startsWith('temp-');
}

/** The record a bubble stores, or null when it cannot be read. */
export function getRecord(bubble) {
  try {
    return JSON.parse(bubble?.dataset?.raw || 'null');
  } catch {
    return null;
  }
}

// Local object addresses and blobs only mean something on this page: they stay out of the
// stored text, which other modules read back and the cache keeps.
const LOCAL_ONLY = new Set(['mediaBlob']);

export function setRecord(bubble, record) {
  let stored = record || {};
  if ([...LOCAL_ONLY].some((key) => key in stored)) {
    stored = { ...stored };
    for (const key of LOCAL_ONLY) delete stored[key];
  }
  bubble.setAttribute('data-raw', JSON.stringify(stored));
  bubble.setAttribute('data-sender-id', String(record?.sender_id ?? ''));
  bubble.setAttribute('data-created-at', String(record?.created_at ?? ''));
}

/** The facts grouping needs about a record or a bubble. */
export function groupingFacts(source) {
  if (!source) return null;
  if (source.nodeType === 1) {
    return {
      sender: source.dataset.senderId,
      time: Date.parse(source.dataset.createdAt) || 0,
      system: source.classList.contains('is-system-msg'),
    };
  }
  return { sender: String(source.sender_id ?? ''), time: Date.parse(source.created_at) || 0, system: isSystemNotice(source.content) };
}
