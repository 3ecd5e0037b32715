// Drawing of comments: avatar, "@" + name, time, content (a medium, or the chat's inline markup),
// "Responder", and the replies below, hidden behind "Ver N respuestas".
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { formatTimeAgo } from '../formatters.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { parseInlineEmojis } from '../chat/inlineMarkup.js';
import { countDescendants, mediaOf } from './threads.js';
import { withData } from '../components/postText.js';

const MAX_INDENT_LEVEL = 2;

export const commentId = (node) => node.dataset.commentId;
export const commentElement = (id, root = document) => withData(root, '.comment', 'commentId', id)[0] || null;

function mediaNode(media) {
  if (media.kind === 'video') {
    const video = el('video', { className: 'comment-sticker-video', src: media.url, muted: true, loop: true, autoplay: true, playsInline: true, attrs: { muted: true, playsinline: true } });
    const sound = el('span', { className: 'comment-sound', hidden: true, attrs: { 'aria-hidden': 'true' } }, '🔇');
    return el('div', { className: 'comment-media is-video', dataset: { action: 'sticker-sound' } }, video, sound);
  }
  return el('div', { className: 'comment-media' }, el('img', { className: 'comment-image', src: media.url, alt: '', loading: 'lazy' }));
}

function contentNode(content) {
  const media = mediaOf(content);
  if (media) return mediaNode(media);
  const text = el('div', { className: 'comment-text' });
  text.innerHTML = parseInlineEmojis(content).replace(/\n/g, '<br>');
  return text;
}

/** The label of a replies button for `count` descendants, open or closed. */
export function repliesLabel(count, open) {
  return open ? t('hide_replies') : t('view_replies', { value: count });
}

function repliesToggle(count) {
  return el('button', { type: 'button', className: 'comment-replies-toggle', dataset: { action: 'toggle-replies', count }, hidden: count === 0, attrs: { 'aria-expanded': 'false' } }, repliesLabel(count, false));
}

/** One comment element with its replies (recursively) at nesting `level` (0 = top). */
export function drawComment(node, level = 0, { isNew = false } = {}) {
  const c = node.comment;
  const avatar = el('img', { className: 'comment-avatar', alt: '', width: 32, height: 32 });
  setAvatar(avatar, c.profile_pic_url, c.user_id, { padding: '5px' });
  const count = countDescendants(node);
  const replies = el('div', { className: 'comment-replies', hidden: true });
  const root = el('div', {
    className: `comment${level > 0 ? ' is-reply' : ''}${level > 0 && level <= MAX_INDENT_LEVEL ? ' is-indented' : ''}${isNew ? ' is-new' : ''}`,
    id: `comment-${c.comment_id}`,
    dataset: { commentId: c.comment_id, userId: c.user_id ?? '', username: c.username ?? '', level, raw: c.content ?? '' },
  },
  el('div', { className: 'comment-main' },
    el('a', { className: 'comment-avatar-link', href: `user_profile.html?id=${encodeURIComponent(c.user_id)}` }, avatar),
    el('div', { className: 'comment-body' },
      el('div', { className: 'comment-head' },
        el('a', { className: 'comment-user', href: `user_profile.html?id=${encodeURIComponent(c.user_id)}` }, `@${c.username ?? ''}`),
        el('time', { className: 'comment-time', attrs: { datetime: c.created_at ?? '' } }, formatTimeAgo(c.created_at))),
      contentNode(c.content),
      el('div', { className: 'comment-tools' },
        el('button', { type: 'button', className: 'comment-reply-btn', dataset: { action: 'reply' } }, t('reply'))))),
  repliesToggle(count), replies);
  for (const child of node.replies) replies.append(drawComment(child, level + 1));
  return root;
}

/** The comment's parts: its replies container and its toggle. */
export const repliesOf = (comment) => comment.querySelector(':scope > .comment-replies');
export const toggleOf = (comment) => comment.querySelector(':scope > .comment-replies-toggle');

export function setRepliesOpen(comment, open) {
  const replies = repliesOf(comment);
  const toggle = toggleOf(comment);
  if (!replies || !toggle) return;
  replies.hidden = !open;
  toggle.setAttribute('aria-expanded', String(open));
  toggle.textContent = repliesLabel(Number(toggle.dataset.count), open);
}

/** Adds `delta` to the descendant count of `comment` and every comment above it. */
export function addToCounts(comment, delta) {
  for (let at = comment; at?.classList?.contains('comment'); at = at.parentElement?.closest('.comment')) {
    const toggle = toggleOf(at);
    const count = Math.max(0, Number(toggle.dataset.count) + delta);
    toggle.dataset.count = String(count);
    toggle.hidden = count === 0;
    if (count === 0) repliesOf(at).hidden = true;
    toggle.textContent = repliesLabel(count, !repliesOf(at).hidden);
  }
}

/** A click on a sticker video toggles its sound and mutes every other one. */
export function toggleStickerSound(box, root = document) {
  const video = box.querySelector('video');
  if (!video) return;
  const turnOn = video.muted;
  for (const other of root.querySelectorAll('.comment-sticker-video')) {
    if (other !== video && !other.muted) {
      other.muted = true;
      other.parentElement.querySelector('.comment-sound').textContent = '🔇';
    }
  }
  video.muted = !turnOn;
  const sound = box.querySelector('.comment-sound');
  sound.hidden = false;
  sound.textContent = turnOn ? '🔊' : '🔇';
  if (video.paused) video.play?.()?.catch?.(() => {});
}
