// Music attached to posts: the bar of a card, and the page's one post-music player. Playing one
// post's music stops the one before; a watcher plays a bar that is 65 % visible and stops the
// playing one when it scrolls out of that.
import { escapeHtml, isHttpUrl } from '../utils.js';
import { safeImageUrl, withData } from './postText.js';

const VISIBLE = 0.65;
const PLAY_ICON = '<svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true"><path fill="currentColor" d="M8 5v14l11-7z"/></svg>';
const PAUSE_ICON = '<svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true"><path fill="currentColor" d="M6 5h4v14H6zm8 0h4v14h-4z"/></svg>';

let active = null; // { postId, audio }
let watcher = null;

export const activeMusicPostId = () => (active ? active.postId : null);

/** Markup of the music bar; empty without `music_title`. */
export function musicBarHTML(post) {
  if (!post.music_title) return '';
  const thumb = safeImageUrl(post.music_thumb);
  const preview = isHttpUrl(post.music_preview_url) ? post.music_preview_url : '';
  return `<div class="post-music" data-post-id="${escapeHtml(post.post_id)}" data-preview="${escapeHtml(preview)}">`
    + (thumb ? `<img class="post-music-thumb" src="${escapeHtml(thumb)}" alt="" width="36" height="36" loading="lazy">` : '<span class="post-music-thumb is-empty" aria-hidden="true">♪</span>')
    + `<button type="button" class="post-music-btn" data-action="music" data-post-id="${escapeHtml(post.post_id)}" aria-label="play">${PLAY_ICON}</button>`
    + `<div class="post-music-info"><span class="post-music-title">${escapeHtml(post.music_title)}</span>`
    + `<span class="post-music-author">${escapeHtml(post.music_author || '')}</span></div></div>`;
}

function barsOf(postId, doc = document) {
  return withData(doc, '.post-music', 'postId', postId);
}

function mark(postId, playing) {
  for (const bar of barsOf(postId)) {
    bar.classList.toggle('is-playing', playing);
    const button = bar.querySelector('.post-music-btn');
    if (button) button.innerHTML = playing ? PAUSE_ICON : PLAY_ICON;
  }
}

export function stopPostMusic() {
  if (!active) return;
  const { postId, audio } = active;
  active = null;
  audio.pause();
  audio.removeAttribute('src');
  mark(postId, false);
}

/** Plays the music of `postId` (stopping any other); a post without a preview does not play. */
export function playPostMusic(postId) {
  const bar = barsOf(postId)[0];
  const url = bar?.dataset.preview;
  if (!url) return;
  stopPostMusic();
  const audio = document.createElement('audio');
  audio.preload = 'auto';
  audio.src = url;
  active = { postId: String(postId), audio };
  audio.addEventListener('ended', () => {
    if (active?.audio === audio) {
      active = null;
      mark(postId, false);
    }
  });
  // A start the browser refuses (no gesture yet, a broken address) leaves the bar as it was.
  const refused = () => {
    if (active?.audio !== audio) return;
    active = null;
    mark(postId, false);
  };
  audio.addEventListener('error', refused);
  mark(postId, true);
  try {
    audio.play()?.catch?.(refused);
  } catch {
    refused();
  }
}

/** The bar's button: stops the active post, plays any other. */
export function togglePostMusic(postId) {
  if (active && active.postId === String(postId)) stopPostMusic();
  else playPostMusic(postId);
}

/** (Re)arms the watcher over every music bar of the page. */
export function armMusicWatcher(doc = document) {
  const View = doc.defaultView?.IntersectionObserver || globalThis.IntersectionObserver;
  if (typeof View !== 'function') return;
  watcher?.disconnect();
  watcher = new View((entries) => {
    for (const entry of entries) {
      const postId = entry.target.dataset.postId;
      if (entry.intersectionRatio >= VISIBLE) {
        if (activeMusicPostId() !== postId) playPostMusic(postId);
      } else if (activeMusicPostId() === postId) {
        stopPostMusic();
      }
    }
  }, { threshold: [0, VISIBLE, 1] });
  for (const bar of doc.querySelectorAll('.post-music')) watcher.observe(bar);
}
