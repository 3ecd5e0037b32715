// Videos of post cards. `video_id` is either a YouTube id (11 letters, digits, "-" or "_"),
// played by the player library's YouTube provider, or "local:" + a server id whose record also
// carries `video_url` (an MP4) and `video_thumb` (its poster), played by its HTML5 player with the
// same options. Players loop, start when 75 % visible and pause when they leave; on small screens
// outside the mobile shell a card invites to the app instead.
import { t } from '../i18n/engine.js';
import { escapeHtml } from '../utils.js';
import { safePlay } from '../dom.js';
import { safeImageUrl } from './postText.js';
import { inMobileShell } from './postEnv.js';
import { BACKEND_ORIGIN } from '../config.js';

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
const LOCAL_PREFIX = 'local:';
const LIBRARY_WAIT_MS = 8000;
const LOOP_MARGIN_S = 0.3;
const VISIBLE = 0.75;
const SMALL_SCREEN_PX = 768;
const MOBILE_AGENT = /Android|iPhone|iPad|iPod|Mobile/;

const PLAYER_URL = new URL('../../../libs/plyr/plyr.min.mjs', import.meta.url).href;
export const PLAYER_OPTIONS = Object.freeze({
  ratio: '16:9',
  clickToPlay: false,
  youtube: { noCookie: true, rel: 0, showinfo: 0, iv_load_policy: 3, modestbranding: 1 },
  controls: ['play-large', 'play', 'progress', 'current-time', 'mute', 'fullscreen'],
  iconUrl: new URL('../../../libs/plyr/plyr.svg', import.meta.url).href,
  blankVideo: '',
});

/** Which player a post needs: {provider: "youtube", id}, {provider: "html5", src, poster} or null. */
export function videoSource(post) {
  const id = String(post?.video_id ?? '');
  if (YOUTUBE_ID.test(id)) return { provider: 'youtube', id };
  if (id.startsWith(LOCAL_PREFIX) && id.length > LOCAL_PREFIX.length) {
    const src = safeImageUrl(post.video_url);
    return src ? { provider: 'html5', src, poster: safeImageUrl(post.video_thumb) } : null;
  }
  return null;
}

let smallScreen = null;
/** Mobile browser or a viewport at most 768 px wide, decided once per page. */
export function isSmallScreen(win = globalThis.window) {
  if (smallScreen === null) {
    smallScreen = MOBILE_AGENT.test(win?.navigator?.userAgent || '') || (win?.innerWidth ?? 1024) <= SMALL_SCREEN_PX;
  }
  return smallScreen;
}
export const resetScreenCheck = () => { smallScreen = null; };

function ctaHTML() {
  return '<div class="post-video-cta"><span class="post-video-cta-icon" aria-hidden="true">📱</span>'
    + `<strong>${escapeHtml(t('vf_cta_mobile_title'))}</strong><p>${escapeHtml(t('vf_cta_mobile_text'))}</p>`
    + `<button type="button" class="btn btn-primary btn-sm" data-action="invite">${escapeHtml(t('vf_cta_mobile_btn'))}</button></div>`;
}

function playerHTML(source) {
  if (source.provider === 'youtube') {
    return `<div class="post-video-player js-post-player" data-plyr-provider="youtube" data-plyr-embed-id="${escapeHtml(source.id)}"></div>`;
  }
  const poster = source.poster ? ` poster="${escapeHtml(source.poster)}"` : '';
  return `<video class="post-video-player js-post-player" playsinline preload="metadata"${poster}><source src="${escapeHtml(source.src)}" type="video/mp4"></video>`;
}

/** Markup of a card's video, or empty when the post has none it can play. */
export function videoHTML(post) {
  const source = videoSource(post);
  if (!source) return '';
  if (isSmallScreen() && !inMobileShell()) return ctaHTML();
  return `<a class="post-video" href="video_feed.html?postId=${encodeURIComponent(post.post_id)}" data-provider="${source.provider}">`
    + `${playerHTML(source)}<span class="post-video-overlay" aria-hidden="true"></span></a>`;
}

export const inviteUrl = () => `${BACKEND_ORIGIN}/app/invite`;

let library = null;
function loadLibrary() {
  if (!library) {
    library = Promise.race([
      import(PLAYER_URL).then((m) => m.default),
      new Promise((_, reject) => setTimeout(() => reject(new Error('timeout')), LIBRARY_WAIT_MS)),
    ]);
    library.catch(() => {});
  }
  return library;
}

const players = new Set(); // { element, play(), pause(), playing() }
let observer = null;

/** Starts a player; a refused start with sound is tried again muted. */
function startPlayer(handle) {
  const attempt = handle.play();
  if (attempt && typeof attempt.catch === 'function') {
    attempt.catch((err) => {
      if (err?.name !== 'NotAllowedError') return;
      handle.mute();
      safePlay({ play: () => handle.play() });
    });
  }
}

function nativeFallback(node) {
  if (node.tagName === 'VIDEO') {
    node.controls = true;
    node.loop = true;
    return { element: node, play: () => node.play(), pause: () => node.pause(), mute: () => { node.muted = true; }, playing: () => !node.paused };
  }
  const id = node.dataset.plyrEmbedId;
  const frame = document.createElement('iframe');
  frame.className = 'post-video-player';
  frame.src = `https://www.youtube-nocookie.com/embed/${encodeURIComponent(id)}?rel=0&iv_load_policy=3&modestbranding=1&loop=1&playlist=${encodeURIComponent(id)}`;
  frame.allow = 'autoplay; fullscreen';
  node.replaceWith(frame);
  return null;
}

function wrapPlyr(player, node) {
  player.on('timeupdate', () => {
    const { duration, currentTime } = player;
    if (duration > 0 && duration - currentTime < LOOP_MARGIN_S) player.currentTime = 0;
  });
  const element = node.closest('.post-video') || node;
  return { element, play: () => player.play(), pause: () => player.pause(), mute: () => { player.muted = true; }, playing: () => player.playing };
}

function createPlayer(node, Plyr) {
  let handle = null;
  try {
    handle = Plyr ? wrapPlyr(new Plyr(node, PLAYER_OPTIONS), node) : nativeFallback(node);
  } catch (err) {
    console.warn('[PostVideo] Error creando el reproductor:', err?.message || err);
    handle = nativeFallback(node);
  }
  node.dataset.player = 'ready';
  if (handle) {
    players.add(handle);
    observer?.observe(handle.element);
  }
}

// Players are made when their card comes within this distance of the view: a feed of many
// videos does not build every embedded player at once.
const NEAR_MARGIN = '800px 0px';
let nearWatcher = null;

async function makePlayers(nodes) {
  let Plyr = null;
  try {
    Plyr = await loadLibrary();
  } catch (err) {
    console.warn('[PostVideo] Reproductor no disponible, controles nativos:', err?.message || err);
  }
  for (const node of nodes) if (node.isConnected) createPlayer(node, Plyr);
}

/** Prepares every video of `root` that has none yet: its player is made once it is near the view. */
export function initializeVideoPlayers(root = document) {
  const fresh = [...root.querySelectorAll('.js-post-player:not([data-player])')];
  if (!fresh.length) return Promise.resolve();
  for (const node of fresh) node.dataset.player = 'pending';
  const doc = root.ownerDocument || root;
  const View = doc.defaultView?.IntersectionObserver || globalThis.IntersectionObserver;
  if (typeof View !== 'function') return makePlayers(fresh);
  nearWatcher ??= new View((entries) => {
    const near = entries.filter((e) => e.isIntersecting).map((e) => e.target);
    for (const box of near) nearWatcher.unobserve(box);
    if (near.length) makePlayers(near.map((box) => box.querySelector('.js-post-player') || box));
  }, { rootMargin: NEAR_MARGIN });
  for (const node of fresh) nearWatcher.observe(node.closest('.post-video') || node);
  return Promise.resolve();
}

function muteLivePreviews(doc) {
  for (const video of doc.querySelectorAll('.live-preview video')) video.muted = true;
}

/** Plays the player that is 75 % visible (pausing the others and muting live previews). */
export function setupAutoplayObserver(doc = document) {
  const View = doc.defaultView?.IntersectionObserver || globalThis.IntersectionObserver;
  if (typeof View !== 'function') return;
  observer?.disconnect();
  observer = new View((entries) => {
    for (const entry of entries) {
      const handle = [...players].find((p) => p.element === entry.target);
      if (!handle) continue;
      if (entry.intersectionRatio >= VISIBLE) {
        for (const other of players) if (other !== handle && other.playing()) other.pause();
        muteLivePreviews(doc);
        startPlayer(handle);
      } else if (handle.playing()) {
        handle.pause();
      }
    }
  }, { threshold: VISIBLE });
  for (const handle of players) {
    if (handle.element.isConnected) observer.observe(handle.element);
    else players.delete(handle);
  }
}
