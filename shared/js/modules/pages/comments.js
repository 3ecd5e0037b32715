// The comments page ("comments.html?postId="): the post as a card, its comments as threads, and
// the input bar that writes a comment or a reply. A failed send keeps what was written.
import { apiFetch } from '../api.js';
import { el, iconEl } from '../dom.js';
import { t } from '../i18n/engine.js';
import { getCurrentUser } from '../state.js';
import { NavigationState } from '../navigation.js';
import { showToast } from '../ui/toast.js';
import { createPostHTML, activateCards } from '../components/postCard.js';
import { installPostGlobals } from '../components/postEvents.js';
import { POST_ICONS } from '../components/postIcons.js';
import { startChatFeature } from '../chat/controllers/chatHooks.js';
import { buildThreads } from '../comments/threads.js';
import {
  drawComment, commentElement, setRepliesOpen, repliesOf, addToCounts, toggleStickerSound,
} from '../comments/commentView.js';
import { createCommentInput } from '../comments/commentInput.js';
import { createCommentMenu } from '../comments/commentMenu.js';

const HIGHLIGHT_DELAY_MS = 300;
const HIGHLIGHT_RETRY_MS = 200;
const HIGHLIGHT_TRIES = 5;
const OWN_PAGE = /\.html(\?|#|$)/;

const $ = (id) => document.getElementById(id);

function stateLine(text, className = '') {
  return el('p', { className: `comments-state ${className}`.trim() }, text);
}

function restrictedState() {
  return el('div', { className: 'empty-state post-restricted' },
    iconEl(POST_ICONS.lock, 'empty-state-icon'),
    el('h2', { className: 'empty-state-title' }, t('post_restricted_title')),
    el('p', { className: 'empty-state-text' }, t('post_restricted_text')));
}

/** Scrolls to a comment and flashes it, opening every replies container above it. */
export function highlightTargetComment(id, { tries = HIGHLIGHT_TRIES } = {}) {
  const target = commentElement(id);
  if (!target) {
    if (tries > 0) setTimeout(() => highlightTargetComment(id, { tries: tries - 1 }), HIGHLIGHT_RETRY_MS);
    return;
  }
  for (let at = target.parentElement?.closest('.comment'); at; at = at.parentElement?.closest('.comment')) setRepliesOpen(at, true);
  setTimeout(() => {
    target.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
    target.classList.remove('is-highlighted');
    void target.offsetWidth;
    target.classList.add('is-highlighted');
  }, HIGHLIGHT_DELAY_MS);
}

function goBack() {
  NavigationState.clearPath();
  let fromOwnPage = false;
  try {
    const previous = new URL(document.referrer);
    fromOwnPage = previous.origin === location.origin && OWN_PAGE.test(previous.pathname + previous.search);
  } catch { /* no previous page */ }
  if (fromOwnPage && history.length > 1) history.back();
  else location.replace('home.html');
}

async function loadPost(postId, box) {
  box.replaceChildren(stateLine(t('loading_post')));
  try {
    const res = await apiFetch(`/api/posts/${encodeURIComponent(postId)}`);
    if (!res?.success || !res.post) throw new Error(res?.message || '');
    box.innerHTML = createPostHTML(res.post);
    activateCards(box);
    return 'ok';
  } catch (err) {
    if (err?.status === 403) {
      box.replaceChildren(restrictedState());
      return 'restricted';
    }
    console.error('[Comments] Error cargando la publicación:', err?.message || err);
    box.replaceChildren(stateLine(t('post_load_error'), 'is-error'));
    return 'error';
  }
}

async function loadComments(postId, list) {
  list.replaceChildren(stateLine(t('loading_comments')));
  try {
    const res = await apiFetch(`/api/posts/${encodeURIComponent(postId)}/comments`);
    if (!res?.success) throw new Error(res?.message || '');
    const threads = buildThreads(res.comments);
    list.replaceChildren(...(threads.length ? threads.map((node) => drawComment(node)) : [stateLine(t('comments_empty'), 'comments-empty')]));
  } catch (err) {
    if (err?.status === 403) {
      list.replaceChildren();
      return;
    }
    console.error('[Comments] Error cargando comentarios:', err?.message || err);
    list.replaceChildren(stateLine(t('comments_load_error'), 'is-error'));
  }
}

/** Entry of the page. `deps.pickers` replaces the chat's picker feature (tests). */
export async function initCommentsPage(deps = {}) {
  document.body.classList.remove('is-booting');
  installPostGlobals(window);
  const params = new URLSearchParams(location.search);
  const postId = params.get('postId');
  if (!postId) {
    location.href = 'home.html';
    return;
  }
  const user = getCurrentUser() || {};
  const list = $('comments-list');
  const bar = $('comment-bar');
  const replyBar = $('reply-bar');
  const sendButton = $('comment-send');
  let reply = null; // { id, level }

  $('comments-back')?.addEventListener('click', goBack);

  const input = createCommentInput($('comment-input'), $('mention-suggestions'), { myId: user.userId, onSubmit: () => send() });
  const menu = createCommentMenu({ list, myId: user.userId });

  function startReplyMode(id, username, level) {
    reply = { id: String(id), level: Number(level) || 0 };
    $('reply-name').textContent = `@${username}`;
    replyBar.hidden = false;
    input.focus();
  }
  function cancelReplyMode() {
    reply = null;
    replyBar.hidden = true;
  }
  function toggleReplies(id) {
    const comment = commentElement(id);
    if (comment) setRepliesOpen(comment, repliesOf(comment).hidden);
  }

  function placeNew(comment, parentId) {
    const node = { comment, replies: [] };
    const parent = parentId ? commentElement(parentId) : null;
    if (parent) {
      const level = Number(parent.dataset.level) + 1;
      repliesOf(parent).prepend(drawComment(node, level, { isNew: true }));
      addToCounts(parent, 1);
      setRepliesOpen(parent, true);
    } else {
      list.querySelector('.comments-state')?.remove();
      list.prepend(drawComment(node, 0, { isNew: true }));
    }
    pickers?.checkEmojiColour?.(list);
  }

  let sending = false;
  async function send(content = null) {
    const text = content ?? input.serialize();
    if (!text || sending) return;
    sending = true;
    sendButton.disabled = true;
    const parentId = content === null ? reply?.id ?? null : null;
    try {
      const res = await apiFetch(`/api/posts/${encodeURIComponent(postId)}/comment`, {
        method: 'POST',
        body: JSON.stringify({ content: text, parent_comment_id: parentId === null ? null : Number(parentId) }),
      });
      if (!res?.success) throw new Error(res?.message || '');
      placeNew({
        comment_id: res.commentId, parent_comment_id: parentId, user_id: user.userId, username: user.username,
        profile_pic_url: user.profile_pic_url, content: text, created_at: new Date().toISOString(),
      }, parentId);
      if (content === null) {
        input.clear();
        cancelReplyMode();
      }
    } catch (err) {
      console.error('[Comments] Error al enviar:', err?.message || err);
      showToast(t('comment_send_error', { value: err?.message || '' }), 'error', { kind: 'page' });
    } finally {
      sending = false;
      sendButton.disabled = false;
    }
  }

  sendButton.addEventListener('click', () => send());
  $('reply-cancel').addEventListener('click', cancelReplyMode);
  list.addEventListener('click', (event) => {
    const control = event.target.closest('[data-action]');
    const comment = control?.closest('.comment');
    if (!control || !comment) return;
    if (control.dataset.action === 'reply') startReplyMode(comment.dataset.commentId, comment.dataset.username, comment.dataset.level);
    else if (control.dataset.action === 'toggle-replies') toggleReplies(comment.dataset.commentId);
    else if (control.dataset.action === 'sticker-sound') toggleStickerSound(control);
  });

  // The chat's emoji, sticker and GIF pickers plug in here once they exist; until then the
  // picker button stays hidden.
  const pickers = deps.pickers ?? startChatFeature('pickers', {
    mode: 'comments', input: { element: $('comment-input'), insertNodes: input.insertNodes }, onPickMedia: (address) => send(address),
  });
  $('comment-picker-btn').hidden = !pickers;
  if (pickers) $('comment-picker-btn').addEventListener('click', () => pickers.toggle?.());

  Object.assign(window, {
    startReplyMode, cancelReplyMode, toggleReplies, highlightTargetComment, closeContextMenu: menu.close,
  });

  const state = await loadPost(postId, $('post-container'));
  if (state === 'restricted') bar.hidden = true;
  await loadComments(postId, list);
  // Animated emojis get the pickers' colour check (monochrome ones follow the theme).
  pickers?.checkEmojiColour?.(list);
  const target = params.get('targetComment');
  if (target) setTimeout(() => highlightTargetComment(target), HIGHLIGHT_DELAY_MS);
  return { send, startReplyMode, cancelReplyMode, input, menu };
}
