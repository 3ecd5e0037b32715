// The composer ("create_post.html"): text, one image or video or a poll, music, tagged people and
// a destination, sent as one multipart request. Whatever was entered stays when publishing fails.
import { apiFetch } from '../api.js';
import { el } from '../dom.js';
import { t } from '../i18n/engine.js';
import { getCurrentUser } from '../state.js';
import { setAvatar } from '../ui/avatarIdentity.js';
import { createDestinationSheet, createTagSheet } from '../createPost/pickSheets.js';
import { createPollSheet, releasePreview } from '../createPost/pollSheet.js';
import { pollSummary } from '../createPost/pollRules.js';
import { createMusicSheet, cleanSong } from '../createPost/musicSheet.js';
import { buildPostForm, endpointFor, statusFor, refusalText } from '../createPost/publishForm.js';

export const PENDING_MUSIC_KEY = 'brumelPendingMusic';
export const TEXT_LIMIT = 500;
const REDIRECT_DELAY_MS = 800;

const $ = (id) => document.getElementById(id);

/** Takes the song the music page left for the composer; the key goes in any case. */
export function takePendingSong(storage = sessionStorage) {
  const raw = storage.getItem(PENDING_MUSIC_KEY);
  storage.removeItem(PENDING_MUSIC_KEY);
  if (!raw) return null;
  try {
    return cleanSong(JSON.parse(raw));
  } catch (err) {
    console.warn('[Composer] Canción pendiente inválida:', err?.message || err);
    return null;
  }
}

export async function initCreatePostPage({ location: loc = location, storage = sessionStorage } = {}) {
  document.body.classList.remove('is-booting');
  const user = getCurrentUser() || {};
  const params = new URLSearchParams(loc.search);
  const state = { text: '', community: null, tagged: [], poll: null, music: null, medium: null };
  let communities = [];
  let mediumChosen = false;
  const text = $('post-text');
  const status = $('publish-status');
  const publish = $('publish-btn');

  const destinationUrl = () => (state.community ? `community_profile.html?id=${encodeURIComponent(state.community.id)}` : 'home.html');
  function setStatus(message, tone = '') {
    status.textContent = message;
    status.dataset.tone = tone;
  }

  // Destination.
  function drawDestination() {
    const found = state.community && communities.find((c) => String(c.id) === String(state.community.id));
    if (found) setAvatar($('dest-avatar'), found.photo_url, found.id, { padding: '5px', type: 'group' });
    else setAvatar($('dest-avatar'), user.profile_pic_url, user.userId, { padding: '5px' });
    $('dest-name').textContent = found ? found.name : t('my_profile');
  }
  if (params.get('communityId')) state.community = { id: params.get('communityId') };
  drawDestination();
  apiFetch('/api/user/my-communities')
    .then((res) => { communities = Array.isArray(res?.communities) ? res.communities : []; drawDestination(); })
    .catch((err) => console.warn('[Composer] Comunidades no cargadas:', err?.message || err));
  const destinationSheet = createDestinationSheet({ backdrop: $('sheet-destination'), search: $('community-search'), list: $('community-list') }, {
    user, communities: () => communities, current: () => state.community,
    onChoose: (community) => { state.community = community; drawDestination(); },
  });
  $('destination-btn').addEventListener('click', () => destinationSheet.open());

  // Text.
  const counter = $('text-counter');
  const drawCounter = () => { counter.textContent = `${text.value.length}/${TEXT_LIMIT}`; };
  text.maxLength = TEXT_LIMIT;
  text.addEventListener('input', drawCounter);
  drawCounter();

  // Tagged people.
  function drawTagged() {
    $('tagged-list').replaceChildren(...state.tagged.map((u) => el('li', { className: 'tag-chip' }, `@${u.username ?? ''}`,
      el('button', { type: 'button', className: 'tag-chip-remove', attrs: { 'aria-label': t('remove') }, on: { click: () => toggleTag(u) } }, '✕'))));
  }
  function toggleTag(user_) {
    const at = state.tagged.findIndex((u) => String(u.id) === String(user_.id));
    if (at >= 0) state.tagged.splice(at, 1);
    else state.tagged.push({ id: user_.id, username: user_.username, profile_pic_url: user_.profile_pic_url });
    drawTagged();
  }
  const tagSheet = createTagSheet({ backdrop: $('sheet-tag'), search: $('tag-search'), list: $('tag-list'), done: $('tag-done') }, {
    myId: user.userId, tagged: () => state.tagged, onToggle: toggleTag,
  });
  $('tag-btn').addEventListener('click', () => tagSheet.open());

  // Medium and poll exclude each other.
  function drawMediumAndPoll() {
    const preview = $('media-preview');
    $('photo-btn').disabled = Boolean(state.poll);
    $('video-btn').disabled = Boolean(state.poll);
    $('poll-btn').disabled = mediumChosen;
    preview.hidden = Boolean(state.poll);
    if (state.medium) {
      const url = state.medium.url;
      preview.replaceChildren(state.medium.kind === 'video'
        ? el('video', { className: 'media-preview-item', src: url, autoplay: true, muted: true, loop: true, playsInline: true })
        : el('img', { className: 'media-preview-item', src: url, alt: '' }));
    } else {
      preview.replaceChildren(el('p', { className: 'media-hint' }, t('media_hint')));
    }
    const card = $('poll-preview');
    card.hidden = !state.poll;
    if (state.poll) {
      $('poll-preview-question').textContent = state.poll.question;
      $('poll-preview-summary').textContent = pollSummary(state.poll);
    }
  }
  function chooseMedium(input, kind) {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    if (state.medium) URL.revokeObjectURL?.(state.medium.url);
    state.medium = { file, kind, url: URL.createObjectURL?.(file) ?? '' };
    mediumChosen = true;
    drawMediumAndPoll();
  }
  $('photo-btn').addEventListener('click', () => $('photo-input').click());
  $('video-btn').addEventListener('click', () => $('video-input').click());
  $('photo-input').addEventListener('change', () => chooseMedium($('photo-input'), 'image'));
  $('video-input').addEventListener('change', () => chooseMedium($('video-input'), 'video'));

  const pollSheet = createPollSheet({
    backdrop: $('sheet-poll'), question: $('poll-question'), options: $('poll-options'), addOption: $('poll-add-option'),
    multiple: $('poll-multiple'), audience: document.querySelectorAll('input[name="poll-audience"]'), duration: $('poll-duration'),
    customDate: $('poll-custom-date'), error: $('poll-error'), save: $('poll-save'),
  }, { onSave: (poll) => { state.poll = poll; drawMediumAndPoll(); } });
  $('poll-btn').addEventListener('click', () => pollSheet.open(state.poll));
  $('poll-edit').addEventListener('click', () => pollSheet.open(state.poll));
  $('poll-remove').addEventListener('click', () => {
    for (const o of state.poll?.options || []) releasePreview(o.image);
    state.poll = null;
    drawMediumAndPoll();
  });
  drawMediumAndPoll();

  // Music.
  function drawMusic() {
    const bar = $('music-attached');
    bar.hidden = !state.music;
    if (!state.music) return;
    $('music-attached-thumb').src = state.music.thumb || '';
    $('music-attached-thumb').hidden = !state.music.thumb;
    $('music-attached-title').textContent = state.music.title;
    $('music-attached-author').textContent = state.music.author;
  }
  const musicSheet = createMusicSheet({ backdrop: $('sheet-music'), search: $('music-search'), heading: $('music-heading'), list: $('music-list') }, {
    onChoose: (song) => { state.music = song; drawMusic(); },
  });
  $('music-btn').addEventListener('click', () => musicSheet.open());
  $('music-remove').addEventListener('click', () => { state.music = null; drawMusic(); });
  if (params.get('fromMusic') === '1') state.music = takePendingSong(storage);
  drawMusic();

  // Publishing.
  async function send() {
    state.text = text.value.trim();
    if (!state.text && !state.medium && !state.poll) {
      setStatus(t('post_empty'), 'error');
      return;
    }
    publish.disabled = true;
    publish.textContent = t('uploading');
    setStatus(statusFor(state));
    try {
      await apiFetch(endpointFor(state), { method: 'POST', body: buildPostForm(state) });
      setStatus(t('published_redirecting'), 'success');
      setTimeout(() => { loc.href = destinationUrl(); }, REDIRECT_DELAY_MS);
    } catch (err) {
      console.error('[Composer] Error al publicar:', err?.message || err);
      setStatus(refusalText(err), 'error');
      publish.disabled = false;
      publish.textContent = t('publish');
    }
  }
  publish.addEventListener('click', send);
  $('cancel-btn').addEventListener('click', () => { loc.href = destinationUrl(); });
  return { state, send };
}
