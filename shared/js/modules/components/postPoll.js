// The poll of a post card: vote rows or results, the viewer's pending choices on multi-choice
// polls, voting, and the animated redraw from the vote's answer.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { escapeHtml } from '../utils.js';
import { toDate } from '../formatters.js';
import { showToast } from '../ui/toast.js';
import { parseCount, safeImageUrl, withData } from './postText.js';
import { now } from './postEnv.js';

const HOUR_MS = 3_600_000;
const ANIMATION_MS = 700;

// post id → option ids ticked on a multi-choice poll and not sent yet
const pending = new Map();

export const pendingChoices = (postId) => pending.get(String(postId)) || new Set();

export function isExpired(poll, at = now()) {
  const end = toDate(poll?.expires_at);
  return Boolean(end) && end.getTime() <= at;
}

/** Results show once the viewer voted or the poll has ended. */
export function showsResults(poll, at = now()) {
  return (Array.isArray(poll?.my_votes) && poll.my_votes.length > 0) || isExpired(poll, at);
}

export function percentOf(votes, total) {
  const all = parseCount(total);
  return all > 0 ? Math.round((parseCount(votes) * 100) / all) : 0;
}

export function votesText(total) {
  const n = parseCount(total);
  if (n === 0) return t('poll_votes_empty');
  return t(n === 1 ? 'poll_votes_singular' : 'poll_votes_plural', { value: n });
}

export function expiryText(expiresAt, at = now()) {
  const end = toDate(expiresAt);
  if (!end) return t('poll_no_limit');
  const left = end.getTime() - at;
  if (left <= 0) return t('poll_ended');
  if (left < HOUR_MS) return t('poll_ends_soon');
  const hours = Math.floor(left / HOUR_MS);
  if (hours < 24) return t('poll_ends_hours', { value: hours });
  return t('poll_ends_days', { value: Math.floor(hours / 24) });
}

function optionImage(option) {
  const src = safeImageUrl(option.image_url);
  if (!src) return '';
  return `<img class="poll-option-image" src="${escapeHtml(src)}" alt="" loading="lazy" data-action="poll-image" data-src="${escapeHtml(src)}">`;
}

function resultRow(option, poll, mine, animate) {
  const pct = percentOf(option.votes, poll.total_votes);
  const own = mine.has(String(option.option_id));
  const width = animate ? 0 : pct;
  return `<div class="poll-option poll-result${own ? ' is-mine' : ''}" data-option-id="${escapeHtml(option.option_id)}">`
    + optionImage(option)
    + `<div class="poll-result-line"><div class="poll-bar" style="width:${width}%" data-target="${pct}"></div>`
    + `<span class="poll-option-text">${own ? '✓ ' : ''}${escapeHtml(option.option_text)}</span>`
    + `<span class="poll-percent" data-target="${pct}">${animate ? 0 : pct}%</span></div></div>`;
}

function voteRow(option, postId, multiple, ticked) {
  const on = ticked.has(String(option.option_id));
  return `<div class="poll-option poll-choice${on ? ' is-ticked' : ''}" role="button" tabindex="0" data-action="poll-option"`
    + ` data-post-id="${escapeHtml(postId)}" data-option-id="${escapeHtml(option.option_id)}" data-multiple="${multiple ? '1' : '0'}">`
    + optionImage(option)
    + `<div class="poll-result-line"><span class="poll-option-text">${escapeHtml(option.option_text)}</span></div></div>`;
}

/** Markup of a poll for the card of `postId`; `animate` starts bars and percentages at 0. */
export function pollHTML(postId, poll, { animate = false } = {}) {
  if (!poll || !Array.isArray(poll.options)) return '';
  const multiple = poll.allow_multiple === true;
  const results = showsResults(poll);
  const mine = new Set((poll.my_votes || []).map(String));
  const ticked = pendingChoices(postId);
  const rows = poll.options.map((o) => (results ? resultRow(o, poll, mine, animate) : voteRow(o, postId, multiple, ticked))).join('');
  const voteButton = !results && multiple
    ? `<button type="button" class="btn btn-primary btn-sm poll-vote-btn" data-action="poll-vote" data-post-id="${escapeHtml(postId)}"${ticked.size ? '' : ' disabled'}>${escapeHtml(t('btn_vote'))}</button>`
    : '';
  return `<div class="post-poll${results ? ' shows-results' : ''}" data-post-id="${escapeHtml(postId)}" data-poll-id="${escapeHtml(poll.poll_id)}"`
    + ` data-multiple="${multiple ? '1' : '0'}" data-expires="${escapeHtml(poll.expires_at ?? '')}">`
    + `<p class="poll-question">${escapeHtml(poll.question)}</p><div class="poll-options">${rows}</div>${voteButton}`
    + `<p class="poll-footer">${escapeHtml(votesText(poll.total_votes))} · ${escapeHtml(expiryText(poll.expires_at))}</p></div>`;
}

function pollElement(root, postId) {
  return withData(root, '.post-poll', 'postId', postId)[0] || null;
}

/** A click on an option row: single choice votes at once, multiple choice ticks or unticks. */
export function handlePollOptionClick(postId, optionId, multiple, root = document) {
  if (!multiple) return votePoll(postId, [optionId], root);
  const key = String(postId);
  const set = new Set(pendingChoices(key));
  if (set.has(String(optionId))) set.delete(String(optionId));
  else set.add(String(optionId));
  if (set.size) pending.set(key, set);
  else pending.delete(key);
  const poll = pollElement(root, key);
  if (poll) withData(poll, '.poll-choice', 'optionId', optionId)[0]?.classList.toggle('is-ticked', set.has(String(optionId)));
  const button = poll?.querySelector('.poll-vote-btn');
  if (button) button.disabled = set.size === 0;
  return Promise.resolve();
}

export function confirmPollVote(postId, root = document) {
  const set = pendingChoices(postId);
  if (!set.size) return Promise.resolve();
  return votePoll(postId, [...set], root);
}

/** Sends the vote; on success redraws the poll from the answer (question, kind and end kept). */
export async function votePoll(postId, optionIds, root = document) {
  const poll = pollElement(root, postId);
  try {
    const res = await apiFetch(`/api/posts/${encodeURIComponent(postId)}/poll/vote`, {
      method: 'POST', body: JSON.stringify({ optionIds: optionIds.map((id) => (/^\d+$/.test(String(id)) ? Number(id) : id)) }),
    });
    if (!res?.success) throw new Error(res?.message || t('poll_vote_error_generic'));
    pending.delete(String(postId));
    if (!poll) return;
    const redrawn = {
      poll_id: poll.dataset.pollId,
      question: poll.querySelector('.poll-question')?.textContent ?? '',
      allow_multiple: poll.dataset.multiple === '1',
      expires_at: poll.dataset.expires || null,
      total_votes: res.totalVotes,
      my_votes: res.myVotes,
      options: res.options,
    };
    poll.outerHTML = pollHTML(postId, redrawn, { animate: true });
    animateResults(pollElement(root, postId));
  } catch (err) {
    console.error('[Poll] Error al votar:', err?.message || err);
    showToast(t('poll_vote_error', { value: err?.message || '' }), 'error', { kind: 'page' });
  }
}

/** Bars grow from 0 over 0.7 s; percentages count up with ease-out cubic over 700 ms. */
export function animateResults(poll) {
  if (!poll) return;
  const view = poll.ownerDocument.defaultView || globalThis;
  const raf = view.requestAnimationFrame?.bind(view) || ((fn) => setTimeout(() => fn(Date.now()), 16));
  raf(() => {
    for (const bar of poll.querySelectorAll('.poll-bar')) {
      bar.classList.add('is-growing');
      bar.style.width = `${bar.dataset.target}%`;
    }
  });
  const labels = [...poll.querySelectorAll('.poll-percent')];
  const start = view.performance?.now?.() ?? Date.now();
  const step = (time) => {
    const p = Math.min(1, Math.max(0, ((time ?? Date.now()) - start) / ANIMATION_MS));
    const eased = 1 - (1 - p) ** 3;
    for (const label of labels) label.textContent = `${Math.round(Number(label.dataset.target) * eased)}%`;
    if (p < 1) raf(step);
  };
  raf(step);
}
