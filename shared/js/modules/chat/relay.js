// The media relay. Photos, videos and voice notes are not uploaded for good: the sender keeps the
// file in its local media store, the backend passes the bytes to the other members and keeps a
// temporary copy, and a member who lacks a file fetches that copy or asks the sender's running
// application to send it again.
import { API_BASE_URL } from '../api.js';
import { MediaCache, objectUrlFor } from './mediaCache.js';
import { buildAudioTag, buildMediaTag } from './contentTags.js';
import { findBubble } from './render/record.js';
import { sameId } from './rooms.js';

const TEMP_COPY_PATH = '/uploads/chat_temp/';
const REPLY_FIELDS = ['parent_message_id', 'parent_username', 'parent_content', 'parent_author_id', 'parent_author_color', 'parent_author_icon'];
const AUTHOR_FIELDS = ['username', 'profile_pic_url', 'equipped_frame', 'role', 'author_color', 'author_icon', 'bubble_theme', 'created_at', 'receiver_id', 'group_id'];

/** The extension under which the backend keeps the temporary copy of an item. */
export function tempCopyExtension(type) {
  if (type === 'VIDEO') return '.mp4';
  if (type === 'AUDIO') return '.wav';
  return '.jpg';
}

/** The content type a relayed item is stored with. */
export function blobTypeOf(type) {
  if (type === 'VIDEO') return 'video/mp4';
  if (type === 'AUDIO') return 'audio/wav';
  return 'image/jpeg';
}

/** Stores a file and tells the page it is here ("mediaReady-" + id, with an object address). */
export async function storeAndAnnounce(mediaId, blob) {
  await MediaCache.save(mediaId, blob);
  const url = objectUrlFor(mediaId, blob);
  window.dispatchEvent(new CustomEvent(`mediaReady-${mediaId}`, { detail: { mediaId, url } }));
  return url;
}

function authHeaders() {
  const token = localStorage.getItem('authToken');
  return token ? { Authorization: `Bearer ${token}` } : {};
}

/** Whether `url` is a temporary copy kept by this backend (only those get the sign-in token). */
export function isTempCopyUrl(url) {
  return String(url ?? '').startsWith(`${API_BASE_URL}${TEMP_COPY_PATH}`);
}

/** Fetches a temporary copy with the signed-in user's token; the backend refuses it without one. */
export function fetchTempCopyUrl(url) {
  return fetch(url, { headers: authHeaders(), cache: 'no-store' });
}

/**
 * The receiving side of a conversation page.
 * deps: {state: {roomName, groupId, partnerId, socket}, myId, appendMessage(record, scroll)}
 */
export function createRelay(deps) {
  const { state } = deps;
  const isGroup = () => String(state.roomName || '').startsWith('group_');

  /**
   * Asks the members' running applications for a file; it arrives as "receive_media_relay".
   * Music previews name no target (`withTarget` false).
   */
  function requestRelay(mediaId, withTarget = true) {
    if (!state.socket) return;
    const partner = state.partnerId === null || state.partnerId === undefined ? null : Number(state.partnerId) || state.partnerId;
    state.socket.emit('request_media_relay', {
      mediaId,
      targetUserId: withTarget && !isGroup() ? partner : null,
      requesterId: deps.myId,
      roomName: state.roomName,
    });
  }

  async function fetchTempCopy(item) {
    try {
      const url = `${API_BASE_URL}${TEMP_COPY_PATH}${encodeURIComponent(item.id)}${tempCopyExtension(item.type)}`;
      const res = await fetchTempCopyUrl(url);
      if (!res.ok) return false;
      const blob = await res.blob();
      if (!blob.size) return false;
      await storeAndAnnounce(item.id, blob.type ? blob : new Blob([blob], { type: blobTypeOf(item.type) }));
      return true;
    } catch {
      return false;
    }
  }

  /** The temporary copy first, else a relay request. */
  async function fetchItem(item) {
    if (await fetchTempCopy(item)) return true;
    requestRelay(item.id);
    return false;
  }

  /** Every item of an album in parallel. */
  function fetchAll(items) {
    return Promise.all(items.map((item) => fetchItem(item)));
  }

  function belongsHere(payload) {
    if (sameId(payload.sender_id, deps.myId)) return true;
    if (isGroup()) return sameId(payload.group_id, state.groupId);
    const group = payload.group_id;
    return (group === null || group === undefined || group === '') && sameId(payload.sender_id, state.partnerId);
  }

  function onScreen(mediaId) {
    for (const bubble of document.querySelectorAll('.message-bubble')) {
      if ((bubble.dataset.raw || '').includes(mediaId)) return true;
    }
    return false;
  }

  /** "receive_media_relay": one item per event. */
  async function handleReceive(payload = {}) {
    const { mediaId, type, file } = payload;
    if (!mediaId || !file || !belongsHere(payload)) return;
    const blob = file instanceof Blob ? file : new Blob([file], { type: blobTypeOf(type) });
    const url = await storeAndAnnounce(mediaId, blob);
    if (onScreen(mediaId) || !payload.isNew) return;
    if (payload.message_id !== undefined && payload.message_id !== null && findBubble(payload.message_id)) return;
    const size = blob.size;
    let content = payload.fullGridContent;
    if (!content) {
      content = type === 'AUDIO'
        ? buildAudioTag(mediaId, payload.duration || '0:00', size)
        : buildMediaTag(type || 'IMAGE', mediaId, payload.lqPreview || '', size);
    }
    const record = {
      message_id: payload.message_id ?? `relay-${Date.now()}`,
      sender_id: payload.sender_id,
      content,
      created_at: new Date().toISOString(),
      mediaBlob: url,
    };
    for (const field of [...AUTHOR_FIELDS, ...REPLY_FIELDS]) if (payload[field] !== undefined) record[field] = payload[field];
    deps.appendMessage(record, true);
  }

  return { requestRelay, fetchItem, fetchAll, fetchTempCopy, handleReceive };
}

let serving = null;

/**
 * The serving side: answers "media_request_incoming" on `socket` with the file from the local
 * store. One registration per page serves every request (the shell's connection when it has one).
 */
export function registerMediaRelayService(socket, getMyId) {
  if (!socket || serving) return false;
  serving = socket;
  socket.on('media_request_incoming', async (request = {}) => {
    const { mediaId, requesterId, roomName, lqPreview } = request;
    if (!mediaId) return;
    const blob = await MediaCache.get(mediaId);
    if (!blob) return;
    const kind = String(blob.type || '');
    const type = kind.includes('video') ? 'VIDEO' : kind.includes('audio') || String(mediaId).startsWith('audio-') ? 'AUDIO' : 'IMAGE';
    socket.emit('send_media_relay', {
      roomName,
      sender_id: getMyId(),
      receiver_id: requesterId,
      isNew: false,
      isGrid: false,
      items: [{ file: blob, type, mediaId, lqPreview: lqPreview || '', totalSize: blob.size }],
    });
  });
  return true;
}
