// Avatar frames: every avatar image of the known kinds is wrapped once with its frame picture,
// drawn 10 px larger than the avatar, above it and ignoring the pointer.
import { apiFetch } from '../api.js';
import { safeIcon } from './friendsSidebar.js';

// Avatar class → whose frame it may show besides its own data-frame-url.
const KINDS = {
  'profile-avatar': 'own-on-own-profile',
  'side-menu-avatar': 'own',
  'member-avatar': 'attribute',
  'search-result-avatar': 'attribute',
  'chat-list-avatar': 'attribute',
  'chat-header-avatar': 'attribute',
  'message-avatar': 'attribute',
};
const SELECTOR = Object.keys(KINDS).map((c) => `img.${c}`).join(', ');
const FRAME_EXTRA_PX = 10;

function attributeFrame(img) {
  const value = img.getAttribute('data-frame-url');
  return value && value !== 'null' ? value : null;
}

/** The frame an avatar shows, or null. */
export function frameFor(img, ownFrame, { ownId, pageUserId } = {}) {
  const own = attributeFrame(img);
  if (own) return own;
  const kind = Object.keys(KINDS).find((c) => img.classList.contains(c));
  if (KINDS[kind] === 'own') return ownFrame || null;
  if (KINDS[kind] === 'own-on-own-profile' && img.hasAttribute('data-frame-url')) {
    const mine = !pageUserId || String(pageUserId) === String(ownId);
    return mine ? ownFrame || null : null;
  }
  return null;
}

const wrapperOf = (img) => (img.parentElement?.classList.contains('avatar-frame-wrap') ? img.parentElement : null);

/**
 * Brings the avatar's frame in line with `frame`: wrapped once, the frame picture changed when
 * the frame changes and removed when there is none (or none an image may load).
 */
function decorateAvatar(img, frame) {
  const src = frame ? safeIcon(frame) : null;
  const wrapper = wrapperOf(img);
  const current = wrapper ? [...wrapper.children].find((c) => c.classList.contains('avatar-frame')) : null;
  if (!src) {
    current?.remove();
    return;
  }
  if (current) {
    if (current.getAttribute('src') !== src) current.src = src;
    return;
  }
  const picture = document.createElement('img');
  picture.className = 'avatar-frame';
  picture.alt = '';
  picture.draggable = false;
  picture.src = src;
  // Sized from the wrapper (as large as the avatar), so an avatar not laid out yet gets it right too.
  picture.style.width = picture.style.height = `calc(100% + ${FRAME_EXTRA_PX}px)`;
  if (wrapper) {
    wrapper.append(picture);
    return;
  }
  const span = document.createElement('span');
  span.className = 'avatar-frame-wrap';
  img.replaceWith(span);
  span.append(img, picture);
}

let observer = null;
/** Decorates the avatars of the page now and for the rest of its life. */
export async function applyEquippedFrames() {
  let ownFrame = null;
  let ownId = null;
  try {
    const res = await apiFetch('/api/user/me');
    ownFrame = res?.data?.equipped_frame || null;
    ownId = res?.data?.userId ?? res?.data?.id ?? null;
  } catch (err) {
    console.warn('[Frames] No se pudo leer el marco equipado:', err?.message || err);
  }
  const pageUserId = new URLSearchParams(location.search).get('id');
  const decorate = (root) => {
    if (root.nodeType !== 1) return;
    const images = root.matches(SELECTOR) ? [root] : [...root.querySelectorAll(SELECTOR)];
    for (const img of images) decorateAvatar(img, frameFor(img, ownFrame, { ownId, pageUserId }));
  };
  decorate(document.body);
  if (observer) observer.disconnect();
  observer = new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes') decorate(r.target);
      for (const node of r.addedNodes) decorate(node);
    }
  });
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-frame-url'] });
}

/** Stops watching the page for avatars. */
export function stopEquippedFrames() {
  observer?.disconnect();
  observer = null;
}
