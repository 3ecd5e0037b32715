// One row of the chat list: a link per conversation with its picture, name, mute mark, time,
// preview and status icons (mention badge, unread counter, read marks). Rows are created once and
// then changed part by part, so a refresh or a live event touches only what differs.
import { el } from '../dom.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { DEFAULT_USER_ICON, DEFAULT_GROUP_ICON } from '../chat/chatAssets.js';
import { isSystemNotice } from '../chat/contentTags.js';
import { getFormattedSnippet, isReactionContent } from '../chat/snippet.js';
import { formatTimeAgo, toDate } from '../formatters.js';
import { sameId, isUsableId } from '../chat/rooms.js';
import { ensureLottiePlayer } from '../chat/lottiePlayer.js';
import { t } from '../i18n/engine.js';

export const MAX_READ_AVATARS = 4;
const MUTED_ICON = '<svg viewBox="0 0 24 24" width="14" height="14" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M11 5L6 9H2v6h4l5 4z"/><path d="M23 9l-6 6M17 9l6 6"/></svg>';

export const rowId = (type, id) => `convo-${type}-${id}`;

const has = (value) => value !== null && value !== undefined;

/** A conversation entry of the backend in the shape the rows use. */
export function normalizeEntry(entry) {
  const isGroup = has(entry.group_id);
  return {
    type: isGroup ? 'group' : 'user',
    id: String(isGroup ? entry.group_id : entry.user_id),
    name: (isGroup ? entry.group_name : entry.username) || t('name_fallback'),
    picture: (isGroup ? entry.group_photo : entry.profile_pic_url) || '',
    frame: isGroup ? '' : entry.equipped_frame || '',
    lastId: has(entry.last_message_id) ? String(entry.last_message_id) : '',
    content: entry.last_message_content ?? '',
    at: entry.last_message_at ?? null,
    senderId: has(entry.last_message_sender_id) ? String(entry.last_message_sender_id) : '',
    senderName: entry.last_msg_username || '',
    read: entry.last_message_read === true || entry.last_message_read === 1,
    unread: Number(entry.unread_count) || 0,
    mention: Boolean(entry.has_mention),
    muted: Boolean(entry.is_muted),
    active: entry.is_active !== false && entry.is_active !== 0,
    readers: Array.isArray(entry.group_readers) ? entry.group_readers : [],
    roleIds: Array.isArray(entry.my_role_ids) ? entry.my_role_ids.map(String) : [],
  };
}

/** The picture path meaning "none" for this kind of conversation. */
export function isNoPicture(path, type) {
  const value = String(path || '');
  return !value || value.includes('default-avatar') || (type === 'group' && value.includes('default-group'));
}

/** The text before a preview: none for notices and reactions, "Tú: " for one's own, the author in groups. */
export function prefixFor({ content, senderId, senderName, isGroup }, myId) {
  if (isSystemNotice(content) || isReactionContent(content)) return '';
  if (sameId(senderId, myId)) return `${t('you')}: `;
  if (isGroup && senderName) return `${senderName}: `;
  return '';
}

/** The row's address: the conversation, scrolled to its last message when there is one. */
export function rowHref(type, id, lastId) {
  const base = `chat.html?${type === 'group' ? 'groupId' : 'userId'}=${encodeURIComponent(id)}`;
  return isUsableId(lastId) ? `${base}&scrollTo=${encodeURIComponent(lastId)}` : base;
}

const part = (row, name) => row.querySelector(`[data-part="${name}"]`);

function setText(node, value) {
  if (node.textContent !== value) node.textContent = value;
}

// Attribute writes only when the value changes, so a refresh with the same data mutates nothing.
function setHidden(node, hidden) {
  if (node.hidden !== hidden) node.hidden = hidden;
}

function setData(node, key, value) {
  if (node.dataset[key] !== value) node.dataset[key] = value;
}

function setPicture(img, path, id, type) {
  const key = `${type}|${id}|${isNoPicture(path, type) ? '' : path}`;
  if (img.dataset.pictureKey === key) return;
  img.dataset.pictureKey = key;
  setAvatar(img, isNoPicture(path, type) ? '' : path, id, { type, padding: '6px' });
  img.onerror = () => {
    img.onerror = null;
    img.src = type === 'group' ? DEFAULT_GROUP_ICON : DEFAULT_USER_ICON;
  };
}

function smallAvatar(path, id, className = 'read-avatar') {
  const img = el('img', { className, alt: '', draggable: false, attrs: { width: 14, height: 14 } });
  setAvatar(img, isNoPicture(path, 'user') ? '' : path, id, { padding: '1px' });
  img.onerror = () => {
    img.onerror = null;
    img.src = DEFAULT_USER_ICON;
  };
  return img;
}

/** The preview line: `prefix` as text and the snippet markup. */
export function setPreview(row, prefix, html) {
  const prefixNode = part(row, 'prefix');
  const snippet = part(row, 'snippet');
  setText(prefixNode, prefix);
  setHidden(prefixNode, !prefix);
  if (snippet.dataset.html !== html) {
    snippet.innerHTML = html;
    snippet.dataset.html = html;
    ensureLottiePlayer(snippet);
  }
}

/**
 * The time of the last message: `text` shown now, and `at` (a date, its text or milliseconds)
 * kept on the row so the shown time can be brought up to date later (refreshTime).
 */
export function setTime(row, text, at = null) {
  const node = part(row, 'time');
  const stamp = toDate(at);
  setData(node, 'at', stamp ? String(stamp.getTime()) : '');
  setText(node, text);
}

/** Redraws the relative time of the row's last message as of `now`; rows without one stay. */
export function refreshTime(row, now = new Date()) {
  const node = part(row, 'time');
  const at = Number(node?.dataset.at);
  if (!node?.dataset.at || !Number.isFinite(at)) return;
  setText(node, formatTimeAgo(at, now));
}

export function setMention(row, on) {
  setHidden(part(row, 'mention'), !on);
}

export function unreadCount(row) {
  return Number(row.dataset.unread) || 0;
}

export function setUnread(row, count) {
  const counter = part(row, 'unread');
  const value = Math.max(0, Number(count) || 0);
  setData(row, 'unread', String(value));
  setText(counter, value > 99 ? '99+' : String(value));
  setHidden(counter, value === 0);
  row.classList.toggle('unread', value > 0);
}

/** Read marks from readers [{id, avatar}]: at most four small avatars, after a "+" disc when there are more. */
export function setReadMarks(row, readers) {
  const marks = part(row, 'reads');
  const list = readers || [];
  const key = list.map((r) => `${r.id}:${r.avatar || ''}`).join(',');
  if (marks.dataset.key === key) return;
  marks.dataset.key = key;
  const nodes = [];
  if (list.length > MAX_READ_AVATARS) nodes.push(el('span', { className: 'read-more', attrs: { 'aria-hidden': 'true' } }, '+'));
  for (const reader of list.slice(0, MAX_READ_AVATARS)) nodes.push(smallAvatar(reader.avatar, reader.id));
  marks.replaceChildren(...nodes);
  setHidden(marks, list.length === 0);
}

export function setArchived(row, archived) {
  row.classList.toggle('is-archived', archived);
  setData(row, 'active', archived ? 'false' : 'true');
  setHidden(part(row, 'archived'), !archived);
}

/** The last message a row points at (sender and id), and the link that opens it there. */
export function setLastMessage(row, senderId, lastId) {
  setData(row, 'lastSender', String(senderId ?? ''));
  setData(row, 'lastMessageId', String(lastId ?? ''));
  const href = rowHref(row.dataset.type, row.dataset.id, lastId);
  if (row.getAttribute('href') !== href) row.setAttribute('href', href);
}

export function setName(row, name) {
  setText(part(row, 'name'), name);
  if (row.getAttribute('aria-label') !== name) row.setAttribute('aria-label', name);
}

export function setGroupPicture(row, path) {
  setPicture(row.querySelector('img.chat-list-avatar'), path, row.dataset.id, 'group');
}

function readersOf(entry) {
  if (entry.type === 'group') return entry.readers.map((r) => ({ id: r.id ?? r.readerId, avatar: r.avatar ?? r.readerAvatar }));
  return [];
}

/** The seen state of a direct row whose last own message was read: the partner's small avatar. */
export function markSeen(row, readerId, readerAvatar) {
  row.classList.add('is-seen');
  setReadMarks(row, [{ id: readerId, avatar: readerAvatar }]);
}

/** The preview a row shows for its entry (kept aside while someone types). */
export function entryPreview(entry, myId) {
  const isGroup = entry.type === 'group';
  return {
    prefix: entry.content ? prefixFor({ ...entry, isGroup }, myId) : '',
    html: getFormattedSnippet(entry.content, isGroup),
  };
}

/** Brings an existing row in line with `entry`, changing only the parts that differ. */
export function updateRow(row, entry, myId) {
  setName(row, entry.name);
  setPicture(row.querySelector('img.chat-list-avatar'), entry.picture, entry.id, entry.type);
  const img = row.querySelector('img.chat-list-avatar');
  if (entry.type === 'user' && (img.getAttribute('data-frame-url') || '') !== entry.frame) img.setAttribute('data-frame-url', entry.frame);
  setHidden(part(row, 'muted'), !entry.muted);
  const preview = entryPreview(entry, myId);
  if (row.typing) row.typing.saved = preview;
  else setPreview(row, preview.prefix, preview.html);
  setTime(row, entry.at ? formatTimeAgo(entry.at) : '', entry.at);
  setLastMessage(row, entry.senderId, entry.lastId);
  setMention(row, entry.mention);
  setUnread(row, entry.unread);
  const ownLast = sameId(entry.senderId, myId);
  const seen = entry.type === 'user' && ownLast && entry.read;
  row.classList.toggle('is-seen', seen);
  if (seen) setReadMarks(row, [{ id: entry.id, avatar: entry.picture }]);
  else setReadMarks(row, readersOf(entry));
  setArchived(row, !entry.active);
}

/** A new row for `entry`. */
export function createRow(entry, myId) {
  const isGroup = entry.type === 'group';
  const avatar = el('img', {
    className: 'chat-list-avatar',
    alt: '',
    draggable: false,
    attrs: { width: 50, height: 50, 'data-frame-url': isGroup ? null : entry.frame },
  });
  const row = el('a', {
    id: rowId(entry.type, entry.id),
    className: `chat-row${isGroup ? ' is-group' : ''}`,
    dataset: { type: entry.type, id: entry.id, active: 'true', lastSender: '', lastMessageId: '', unread: '0' },
  },
  el('span', { className: 'chat-row-avatar' }, avatar,
    isGroup ? el('span', { className: 'group-badge', attrs: { 'aria-hidden': 'true' } }, t('group_badge')) : null),
  el('span', { className: 'chat-row-body' },
    el('span', { className: 'chat-row-top' },
      el('span', { className: 'chat-row-name', dataset: { part: 'name' } }),
      el('span', { className: 'muted-icon', innerHTML: MUTED_ICON, hidden: true, dataset: { part: 'muted' }, attrs: { title: t('muted'), 'aria-label': t('muted') } }),
      el('span', { className: 'archived-tag', hidden: true, dataset: { part: 'archived' } }, t('archived')),
      el('span', { className: 'chat-row-time', dataset: { part: 'time' } })),
    el('span', { className: 'chat-row-bottom' },
      el('span', { className: 'chat-row-preview' },
        el('span', { className: 'chat-row-prefix', dataset: { part: 'prefix' } }),
        el('span', { className: 'chat-row-snippet', dataset: { part: 'snippet' } })),
      el('span', { className: 'status-icons', id: `status-icons-${entry.type}-${entry.id}` },
        el('span', { className: 'mention-badge', hidden: true, dataset: { part: 'mention' }, attrs: { title: t('mentioned') } }, '@'),
        el('span', { className: 'unread-count', hidden: true, dataset: { part: 'unread' } }),
        el('span', { className: 'read-marks', hidden: true, dataset: { part: 'reads' } })))));
  updateRow(row, entry, myId);
  return row;
}

/** Lifts a row for 1000 ms to show that something just happened in it. */
export function highlight(row, ms = 1000) {
  row.classList.remove('just-arrived');
  // Restart the animation when the class comes back at once.
  void row.offsetWidth;
  row.classList.add('just-arrived');
  clearTimeout(row.highlightTimer);
  row.highlightTimer = setTimeout(() => row.classList.remove('just-arrived'), ms);
}
