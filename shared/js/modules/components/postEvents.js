// One listener per document for every card control (`data-action`), the options menus (one open
// at a time, closed by any click outside) and hashtags; and the card functions published on the
// window for markup and scripts that call them by name.
import { toggleLike, toggleSave, sharePost, deletePost } from './postActions.js';
import { openReportModal, submitReport, closeReportModal } from './reportModal.js';
import { votePoll, handlePollOptionClick, confirmPollVote } from './postPoll.js';
import { togglePostMusic } from './postMusic.js';
import { showMentionsModal, showPollImageLightbox } from './postDialogs.js';
import { hashtagUrl } from './postText.js';
import { inviteUrl } from './postVideo.js';
import { pageLocation } from './postEnv.js';

const bound = new WeakSet();

function closeMenus(doc, except = null) {
  for (const menu of doc.querySelectorAll('.post-menu:not([hidden])')) if (menu !== except) menu.hidden = true;
}

export function togglePostOptions(button) {
  const menu = button.parentElement.querySelector('.post-menu');
  if (!menu) return;
  closeMenus(button.ownerDocument, menu);
  menu.hidden = !menu.hidden;
}

export function handleHashtagClick(event, tag) {
  event?.preventDefault?.();
  event?.stopPropagation?.();
  pageLocation().href = hashtagUrl(tag);
}

const ACTIONS = {
  options: (b) => togglePostOptions(b),
  delete: (b) => deletePost(b.dataset.postId),
  report: (b) => openReportModal(b.dataset.postId, b.dataset.authorId),
  like: (b) => toggleLike(b.dataset.postId, b),
  save: (b) => toggleSave(b.dataset.postId, b),
  share: (b) => sharePost(b.dataset.postId, b.closest('.post-card')?.querySelector('.post-text')?.dataset.text ?? '', b),
  'poll-option': (b) => handlePollOptionClick(b.dataset.postId, b.dataset.optionId, b.dataset.multiple === '1', b.ownerDocument),
  'poll-vote': (b) => confirmPollVote(b.dataset.postId, b.ownerDocument),
  'poll-image': (b, event) => showPollImageLightbox(event, b.dataset.src),
  music: (b) => togglePostMusic(b.dataset.postId),
  mentions: (b) => showMentionsModal(b),
  invite: () => globalThis.window.open(inviteUrl(), '_blank', 'noopener'),
};

function onClick(event) {
  const doc = event.currentTarget;
  const tag = event.target.closest?.('.post-hashtag');
  if (tag) return handleHashtagClick(event, tag.dataset.hashtag);
  const control = event.target.closest?.('[data-action]');
  if (!control?.closest('.post-card') || !(control.dataset.action in ACTIONS)) {
    if (!event.target.closest?.('.post-options')) closeMenus(doc);
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  if (control.dataset.action !== 'options') closeMenus(doc);
  ACTIONS[control.dataset.action](control, event);
}

function onKey(event) {
  if (event.key !== 'Enter' && event.key !== ' ') return;
  const target = event.target.closest?.('.post-hashtag, .poll-choice');
  if (!target) return;
  event.preventDefault();
  target.click();
}

/** Handles the card controls of `doc` (once per document). */
export function bindPostEvents(doc = document) {
  if (bound.has(doc)) return;
  bound.add(doc);
  doc.addEventListener('click', onClick);
  doc.addEventListener('keydown', onKey);
}

/** Publishes the card functions on the window. */
export function installPostGlobals(win = globalThis.window) {
  Object.assign(win, {
    toggleLike, toggleSave, sharePost, deletePost, togglePostOptions, openReportModal, submitReport, closeReportModal,
    votePoll, handlePollOptionClick, confirmPollVote, showPollImageLightbox, togglePostMusic, showMentionsModal, handleHashtagClick,
  });
}
