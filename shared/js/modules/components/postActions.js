// The card's like, save, share and delete actions. Counts change only by what the backend
// answered; buttons are disabled while their request runs, so a double click sends one request.
import { apiFetch, API_BASE_URL } from '../api.js';
import { t } from '../i18n/engine.js';
import { showAppAlert, showAppConfirm } from '../ui/appDialogs.js';
import { parseCount } from './postText.js';
import { platform, pageLocation, inMobileShell } from './postEnv.js';

const SHARE_PREVIEW_CHARS = 50;
const FADE_MS = 500;
const SAVE_VIBRATION_MS = 10;

const cardOf = (postId) => document.getElementById(`post-${postId}`);
const postPath = (postId) => encodeURIComponent(String(postId));

function setCount(button, value) {
  const label = button?.querySelector('.post-count');
  if (label) label.textContent = value;
}

function setOn(button, on) {
  button.classList.toggle('is-on', on);
  button.setAttribute('aria-pressed', String(on));
}

async function nativeToast(text) {
  const p = await platform();
  await p.toast?.show?.({ text });
}

export async function toggleLike(postId, button) {
  if (!button || button.disabled) return;
  button.disabled = true;
  try {
    const res = await apiFetch(`/api/posts/react/${postPath(postId)}`, { method: 'POST' });
    const liked = res?.action === 'liked';
    const count = parseCount(button.querySelector('.post-count')?.textContent);
    setCount(button, String(Math.max(0, count + (liked ? 1 : -1))));
    setOn(button, liked);
    if (liked) {
      button.classList.remove('is-popping');
      void button.offsetWidth;
      button.classList.add('is-popping');
    }
  } catch (err) {
    console.error('[Post] Error al reaccionar:', err?.message || err);
    await showAppAlert(t('like_error', { value: err?.message || '' }), 'error');
  } finally {
    button.disabled = false;
  }
}

export async function toggleSave(postId, button) {
  if (!button || button.disabled) return;
  button.disabled = true;
  try {
    const res = await apiFetch(`/api/posts/save/${postPath(postId)}`, { method: 'POST' });
    setOn(button, res?.action === 'saved');
    globalThis.navigator?.vibrate?.(SAVE_VIBRATION_MS);
  } catch (err) {
    console.error('[Post] Error al guardar:', err?.message || err);
  } finally {
    button.disabled = false;
  }
}

/** The public share address of a post: the backend's base, never the page's own origin. */
export const shareUrl = (postId) => `${API_BASE_URL}/share?postId=${encodeURIComponent(String(postId))}`;

/** The share text: the first 50 characters in quotes with three dots, or the fallback line. */
export function shareText(text) {
  const value = String(text ?? '');
  return value ? `"${[...value].slice(0, SHARE_PREVIEW_CHARS).join('')}..."` : t('share_fallback_text');
}

export async function sharePost(postId, postText, button) {
  try {
    const p = await platform();
    const result = await p.share.share({
      title: 'Zephyrnest', text: shareText(postText), url: shareUrl(postId), dialogTitle: t('share_dialog_title'),
    });
    if (!result || result.shared !== true) return;
    if (result.method === 'clipboard') {
      if (inMobileShell()) await nativeToast(t('share_link_copied'));
      else await showAppAlert(t('share_link_copied'), 'success');
    }
    const res = await apiFetch(`/api/posts/share-increment/${postPath(postId)}`, { method: 'POST' });
    if (res?.success && res.incremented) {
      const target = button || cardOf(postId)?.querySelector('.post-share');
      setCount(target, String(parseCount(target?.querySelector('.post-count')?.textContent) + 1));
    }
  } catch (err) {
    if (err?.name !== 'AbortError') console.error('[Post] Error al compartir:', err?.message || err);
  }
}

function onCommentsPageOf(postId) {
  const loc = pageLocation();
  if (!String(loc.pathname).endsWith('comments.html')) return false;
  return new URLSearchParams(loc.search).get('postId') === String(postId);
}

export async function deletePost(postId) {
  if (!(await showAppConfirm(t('post_delete_confirm')))) return;
  try {
    await apiFetch(`/api/posts/${postPath(postId)}`, { method: 'DELETE' });
  } catch (err) {
    console.error('[Post] Error al eliminar:', err?.message || err);
    await showAppAlert(t('post_delete_error', { value: err?.message || '' }), 'error');
    return;
  }
  if (onCommentsPageOf(postId)) {
    await showAppAlert(t('post_deleted_redirect'), 'success');
    pageLocation().href = 'home.html';
    return;
  }
  const card = cardOf(postId);
  if (card) {
    card.classList.add('is-removing');
    setTimeout(() => card.remove(), FADE_MS);
  }
  if (inMobileShell()) nativeToast(t('post_deleted_toast')).catch(() => {});
}
