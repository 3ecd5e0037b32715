// Author decorations of group bubbles (avatar with frame, coloured name with role icon) and the
// quote of an answered message.
import { el } from '../../dom.js';
import { parseInlineEmojis, safeColour } from '../inlineMarkup.js';
import { fillInlineText } from './inlineText.js';
import { describeParent } from '../replySnippet.js';
import { getAvatarIdentity } from '../../ui/avatarIdentity.js';
import { getFullImageUrl, isHttpUrl } from '../../utils.js';
import { chatAssets } from '../chatAssets.js';
import { iconEl } from '../../dom.js';
import { t } from '../../i18n/engine.js';

const EMOJI_TAG = /^\s*\[E:[^\]]+\]\s*$/;
const VIDEO_LINK = /\.(mp4|webm)(\?|$)/i;

// Members wear few role icons and every bubble of theirs shows one: each is parsed once and copied.
const ROLE_ICONS_KEPT = 256;
const roleIcons = new Map();

/** A role icon: an inline emoji tag or a 13×13 image; null without an icon. */
export function roleIconNode(icon) {
  if (!icon) return null;
  const text = String(icon);
  if (EMOJI_TAG.test(text)) {
    let span = roleIcons.get(text);
    if (!span) {
      span = el('span', { className: 'role-icon' });
      span.innerHTML = parseInlineEmojis(text.trim(), { emojiSize: 13 });
      if (roleIcons.size >= ROLE_ICONS_KEPT) roleIcons.clear();
      roleIcons.set(text, span);
    }
    return span.cloneNode(true);
  }
  const src = safeAddress(text);
  return src ? el('img', { className: 'role-icon', src, alt: '', attrs: { width: 13, height: 13, draggable: 'false', loading: 'lazy' } }) : null;
}

/** An http(s) address or an uploads path under the REST base; '' for anything else. */
export function safeAddress(value) {
  const text = String(value ?? '').trim();
  if (!text) return '';
  if (text.startsWith('http')) return isHttpUrl(text) ? text : '';
  if (text.startsWith('/')) return getFullImageUrl(text);
  if (text.startsWith('data:image/')) return text;
  return '';
}

// A list shows the same few people again and again: each avatar is built once and copied.
const AVATARS_KEPT = 256;
const avatars = new Map();

/** A round avatar of `size` pixels with the frame drawn 10 pixels larger. */
export function avatarNode(options) {
  return avatarTemplate(options).cloneNode(true);
}

function avatarTemplate(options) {
  const { path, id, frame, size = 34, padding = 5, type = 'user', className = 'message-avatar' } = options;
  const key = JSON.stringify([path, id, frame, size, padding, type, className]);
  let avatar = avatars.get(key);
  if (!avatar) {
    avatar = buildAvatar({ path, id, frame, size, padding, type, className });
    if (avatars.size >= AVATARS_KEPT) avatars.clear();
    avatars.set(key, avatar);
  }
  return avatar;
}

function buildAvatar({ path, id, frame, size, padding, type, className }) {
  const { src, isDefault } = getAvatarIdentity(path, id, type);
  const img = el('img', {
    className: `${className}${isDefault ? ' is-default' : ''}`,
    src,
    alt: '',
    attrs: { width: size, height: size, draggable: 'false', loading: 'lazy' },
    style: isDefault ? { padding: `${padding}px` } : {},
  });
  const wrap = el('span', { className: `${className}-wrap`, style: { width: `${size}px`, height: `${size}px` } }, img);
  const frameSrc = frame && frame !== 'null' ? safeAddress(frame) : '';
  if (frameSrc) {
    wrap.append(el('img', { className: 'avatar-frame', src: frameSrc, alt: '', attrs: { draggable: 'false', loading: 'lazy' } }));
  }
  return wrap;
}

/**
 * Avatar and name label of another member's group bubble. With `lazy` the pictures of the avatar
 * are made only once it comes near the view (its frame keeps the avatar's size until then).
 */
export function authorDecorations(record, lazy = null) {
  const options = { path: record.profile_pic_url, id: record.sender_id, frame: record.equipped_frame };
  let avatar;
  if (lazy?.whenNear) {
    const template = avatarTemplate(options);
    avatar = template.cloneNode(false);
    lazy.whenNear(avatar, () => avatar.append(...[...template.childNodes].map((node) => node.cloneNode(true))));
  } else {
    avatar = avatarNode(options);
  }
  avatar.classList.add('message-author-avatar');
  avatar.addEventListener('click', (event) => {
    event.stopPropagation();
    const roles = record.role && record.role.name ? [record.role] : [];
    window.openQuickProfile?.(record.sender_id, { id: record.sender_id, username: record.username, profile_pic_url: record.profile_pic_url, roles });
  });
  const label = authorLabel(record.username || t('user_fallback'), record.author_color, record.author_icon, 'author-label');
  return { avatar, label };
}

/** A coloured author name followed by the role icon. */
export function authorLabel(name, colour, icon, className) {
  const label = el('div', { className }, el('span', { className: 'author-name' }, name));
  const safe = safeColour(colour);
  if (safe) label.style.color = safe;
  const iconNode = roleIconNode(icon);
  if (iconNode) label.append(iconNode);
  return label;
}

/** Restyles an author label in place (member identity refresh). */
export function restyleAuthorLabel(label, colour, icon) {
  if (!label) return;
  const safe = safeColour(colour);
  label.style.color = safe || '';
  label.querySelector('.role-icon')?.remove();
  const iconNode = roleIconNode(icon);
  if (iconNode) label.append(iconNode);
}

function quoteBody(parentContent) {
  const info = describeParent(parentContent);
  switch (info.kind) {
    case 'voice':
      return el('span', { className: 'quote-line' }, iconEl(chatAssets.microphoneSmall, 'chat-icon quote-icon'),
        `${t('voice_message')}${info.duration ? ` (${info.duration})` : ''}`);
    case 'media':
      return info.thumb ? el('img', { className: 'quote-thumb', src: safeAddress(info.thumb), alt: '' }) : el('span', { className: 'quote-line' }, iconEl(chatAssets.image, 'chat-icon quote-icon'));
    case 'music': {
      const thumb = safeAddress(info.thumb);
      return el('span', { className: 'quote-line' }, iconEl(chatAssets.music, 'chat-icon quote-icon'), t('music_label'),
        thumb ? el('img', { className: 'quote-thumb small', src: thumb, alt: '' }) : null);
    }
    case 'image':
    case 'video': {
      const src = safeAddress(info.url);
      if (!src) break;
      if (info.kind === 'video' || VIDEO_LINK.test(src)) {
        return el('video', { className: 'quote-thumb', src, muted: true, loop: true, autoplay: true, playsInline: true });
      }
      return el('img', { className: 'quote-thumb', src, alt: '' });
    }
    default:
      break;
  }
  return fillInlineText(el('span', { className: 'quote-text' }), info.text ?? String(parentContent ?? ''), { emojiSize: 16 });
}

/** The quote of the answered message; clicking it brings the parent into view. */
export function quoteNode(record, onOpen) {
  const author = authorLabel(record.parent_username || t('user_fallback'), record.parent_author_color, record.parent_author_icon, 'quote-author');
  const node = el('div', { className: 'replied-snippet', dataset: { parentId: record.parent_message_id } }, author, quoteBody(record.parent_content));
  node.addEventListener('click', (event) => {
    event.stopPropagation();
    onOpen?.(`msg-${record.parent_message_id}`);
  });
  return node;
}

