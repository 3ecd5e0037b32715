// The post card every page draws from a post record, and the list renderer. Cards are markup
// built from escaped values; their controls carry `data-action` and are handled by one listener
// per document (postEvents.js).
import { t } from '../i18n/engine.js';
import { escapeHtml } from '../utils.js';
import { formatTimeAgo } from '../formatters.js';
import { getCurrentUserId } from '../state.js';
import {
  renderPostContentHTML, parseCount, shareLabel, isSet, safeImageUrl, avatarImg,
} from './postText.js';
import { pollHTML } from './postPoll.js';
import { musicBarHTML, armMusicWatcher } from './postMusic.js';
import { videoHTML, videoSource, initializeVideoPlayers, setupAutoplayObserver } from './postVideo.js';
import { bindPostEvents } from './postEvents.js';
import { POST_ICONS } from './postIcons.js';

export { renderPostContentHTML };

const MAX_MENTION_AVATARS = 3;
let feedMixer = null;

/** The home feed plugs in here the mixing of live cards and the recommendations carousel. */
export function registerFeedMixer(mix) {
  feedMixer = mix;
}

const sameId = (a, b) => a !== null && a !== undefined && String(a) === String(b);

function headerHTML(post, viewerId) {
  const profile = `user_profile.html?id=${encodeURIComponent(post.user_id)}`;
  const name = post.username || t('default_username_anon');
  const own = sameId(post.user_id, viewerId);
  const items = [];
  if (own || isSet(post.viewer_is_community_admin)) {
    items.push(`<button type="button" class="post-menu-item is-danger" data-action="delete" data-post-id="${escapeHtml(post.post_id)}">🗑️ ${escapeHtml(t('delete_post'))}</button>`);
  }
  if (!own) {
    items.push(`<button type="button" class="post-menu-item" data-action="report" data-post-id="${escapeHtml(post.post_id)}" data-author-id="${escapeHtml(post.user_id)}">🚨 ${escapeHtml(t('report_post'))}</button>`);
  }
  return '<header class="post-header">'
    + `<a class="post-avatar" href="${profile}">${avatarImg(post.profile_pic_url, post.user_id, { size: 40 })}</a>`
    + `<div class="post-author"><a class="post-username" href="${profile}">${escapeHtml(name)}</a>`
    + `<time class="post-time" datetime="${escapeHtml(post.created_at ?? '')}">${escapeHtml(formatTimeAgo(post.created_at))}</time></div>`
    + `<div class="post-options"><button type="button" class="post-options-btn" data-action="options" aria-haspopup="menu" aria-label="${escapeHtml(t('post_options'))}">${POST_ICONS.dots}</button>`
    + `<div class="post-menu" role="menu" hidden>${items.join('')}</div></div></header>`;
}

function mediumHTML(post, commentsUrl) {
  if (videoSource(post)) return videoHTML(post);
  const src = safeImageUrl(post.image_url);
  if (!src) return '';
  return `<a class="post-image-link" href="${commentsUrl}"><img class="post-image" src="${escapeHtml(src)}" alt="" loading="lazy" decoding="async"></a>`;
}

function communityHTML(post) {
  if (post.community_id === null || post.community_id === undefined || !post.community_name) return '';
  return `<a class="post-community" href="community_profile.html?id=${encodeURIComponent(post.community_id)}">`
    + `${avatarImg(post.community_photo, post.community_id, { size: 20, type: 'group' })}`
    + `<span>${escapeHtml(String(post.community_name).toUpperCase())}</span></a>`;
}

function mentionsHTML(post) {
  const users = Array.isArray(post.mentioned_users) ? post.mentioned_users : [];
  if (!users.length) return '';
  const faces = users.slice(0, MAX_MENTION_AVATARS).map((u, i) => `<span class="post-mention-face" style="z-index:${MAX_MENTION_AVATARS - i}">${avatarImg(u.profile_pic_url, u.id, { size: 18 })}</span>`).join('');
  const label = users.length === 1 ? `@${users[0].username ?? ''}` : t('mentions_tagged_count', { value: users.length });
  const data = JSON.stringify(users.map(({ id, username, profile_pic_url }) => ({ id, username, profile_pic_url })));
  return `<button type="button" class="post-mentions" data-action="mentions" data-mentions="${escapeHtml(data)}">`
    + `<span class="post-mention-faces">${faces}</span><span class="post-mentions-label">${escapeHtml(label)}</span></button>`;
}

function actionsHTML(post, commentsUrl) {
  const id = escapeHtml(post.post_id);
  const liked = isSet(post.is_liked_by_user);
  const saved = isSet(post.is_saved_by_user);
  return '<footer class="post-actions">'
    + `<button type="button" class="post-action post-like${liked ? ' is-on' : ''}" data-action="like" data-post-id="${id}" aria-pressed="${liked}" aria-label="${escapeHtml(t('post_like'))}">${POST_ICONS.heart}<span class="post-count">${parseCount(post.total_likes)}</span></button>`
    + `<a class="post-action post-comment" href="${commentsUrl}" aria-label="${escapeHtml(t('post_comment'))}">${POST_ICONS.comment}<span class="post-count">${parseCount(post.total_comments)}</span></a>`
    + `<button type="button" class="post-action post-save${saved ? ' is-on' : ''}" data-action="save" data-post-id="${id}" aria-pressed="${saved}" aria-label="${escapeHtml(t('post_save'))}">${POST_ICONS.bookmark}</button>`
    + `<button type="button" class="post-action post-share" data-action="share" data-post-id="${id}" aria-label="${escapeHtml(t('post_share'))}">${POST_ICONS.share}<span class="post-count">${shareLabel(post.shares_count)}</span></button>`
    + '</footer>';
}

/** Markup of one card. */
export function createPostHTML(post, { viewerId = getCurrentUserId() } = {}) {
  const commentsUrl = `comments.html?postId=${encodeURIComponent(post.post_id)}`;
  const tags = communityHTML(post) + mentionsHTML(post);
  return `<article class="post-card" id="post-${escapeHtml(post.post_id)}" data-post-id="${escapeHtml(post.post_id)}" data-author-id="${escapeHtml(post.user_id)}">`
    + headerHTML(post, viewerId)
    + (post.content ? `<a class="post-text" href="${commentsUrl}" data-text="${escapeHtml(post.content)}">${renderPostContentHTML(post.content)}</a>` : '')
    + pollHTML(post.post_id, post.poll)
    + musicBarHTML(post)
    + mediumHTML(post, commentsUrl)
    + (tags ? `<div class="post-tags">${tags}</div>` : '')
    + actionsHTML(post, commentsUrl)
    + '</article>';
}

/** After cards were inserted: their video players, the autoplay watchers and the actions. */
export function activateCards(container) {
  const doc = container.ownerDocument;
  bindPostEvents(doc);
  setupAutoplayObserver(doc);
  armMusicWatcher(doc);
  return initializeVideoPlayers(container);
}

/**
 * Fills `container` with the cards of `posts` (or adds them when `isAppend`); a card already on
 * the page is not drawn twice. Nothing to show and not appending: the empty line.
 */
export function renderPosts(posts, container, recommendations = [], isAppend = false, lives = []) {
  if (!container) return Promise.resolve();
  const list = (Array.isArray(posts) ? posts : []).filter((p) => p && p.post_id !== undefined);
  const doc = container.ownerDocument;
  const fresh = isAppend ? list.filter((p) => !doc.getElementById(`post-${p.post_id}`)) : list;
  if (!isAppend && !fresh.length && !(lives?.length)) {
    container.innerHTML = `<p class="posts-empty">${escapeHtml(t('posts_empty'))}</p>`;
    return Promise.resolve();
  }
  const viewerId = getCurrentUserId();
  let html = fresh.map((p) => createPostHTML(p, { viewerId })).join('');
  if (!isAppend && lives?.length && feedMixer) html = feedMixer({ cards: html, posts: fresh, lives, recommendations });
  if (isAppend) container.insertAdjacentHTML('beforeend', html);
  else container.innerHTML = html;
  return activateCards(container);
}
