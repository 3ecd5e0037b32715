// Ban screen: explains a suspension, counts down a temporary one, confirms it with the backend
// and lets the user appeal. Its texts are fixed Spanish; it does not load the shell.
import { API_BASE_URL } from '../api.js';
import { getSocket } from '../socket.js';
import { banFromQuery, parseEnd, formatRemaining, DEFAULT_REASON } from '../auth/banDetails.js';

const TICK_MS = 1000;
const OVERTURN_REDIRECT_MS = 2000;
const TEXTS = {
  permanent: {
    badge: 'Permanente',
    title: 'Cuenta suspendida permanentemente',
    subtitle: 'Tu cuenta fue expulsada de forma definitiva por incumplir las normas de la comunidad.',
  },
  temporary: {
    badge: 'Temporal',
    title: 'Cuenta suspendida temporalmente',
    subtitle: 'Tu cuenta está restringida por un periodo determinado.',
  },
  pending: '…',
  finished: 'Ya puedes iniciar sesión',
  inReview: 'Tu apelación está en revisión. Te notificaremos cuando haya una decisión.',
  sent: 'Tu apelación fue enviada. Te notificaremos cuando haya una decisión.',
  accepted: '✅ Tu apelación fue aceptada. Redirigiendo...',
  emptyComment: 'Escribe una justificación antes de enviar.',
  sendFailed: 'No se pudo enviar la apelación.',
  networkError: 'Error de red al enviar la apelación.',
};

const $ = (id) => document.getElementById(id);
const ban = { permanent: false, reason: DEFAULT_REASON, until: null };
let ticker = null;

function token() {
  return localStorage.getItem('authToken');
}

// The ban screen talks to the backend directly, never through apiFetch: a "BANNED" answer must
// not send this page to itself, and nothing is retried.
async function request(path, { method = 'GET', body } = {}) {
  const headers = { Authorization: `Bearer ${token()}` };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(API_BASE_URL + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body), cache: 'no-store' });
  try {
    return await res.json();
  } catch {
    return { success: false };
  }
}

function stopCountdown() {
  clearInterval(ticker);
  ticker = null;
}

function tick() {
  const el = $('ban-countdown');
  if (!ban.until) {
    el.textContent = TEXTS.pending;
    return;
  }
  const remaining = ban.until.getTime() - Date.now();
  if (remaining <= 0) {
    stopCountdown();
    el.textContent = TEXTS.finished;
    el.dataset.done = 'true';
    return;
  }
  el.textContent = formatRemaining(remaining);
}

function draw() {
  const texts = ban.permanent ? TEXTS.permanent : TEXTS.temporary;
  $('ban-badge').textContent = texts.badge;
  $('ban-badge').dataset.tone = ban.permanent ? 'danger' : 'warning';
  $('ban-title').textContent = texts.title;
  $('ban-subtitle').textContent = texts.subtitle;
  $('ban-reason').textContent = ban.reason;
  $('ban-countdown-row').hidden = ban.permanent;
  stopCountdown();
  delete $('ban-countdown').dataset.done;
  if (ban.permanent) return;
  tick();
  if (ban.until) ticker = setInterval(tick, TICK_MS);
}

async function confirmWithBackend() {
  let answer;
  try {
    answer = await request('/api/moderation/my-restriction');
  } catch (err) {
    console.warn('[Ban] No se pudo confirmar la sanción:', err?.message || err);
    return;
  }
  if (!answer?.success) return;
  if (answer.isBanned === false) {
    location.href = 'index.html';
    return;
  }
  ban.permanent = Boolean(answer.isPermanent);
  if (answer.reason) ban.reason = answer.reason;
  ban.until = parseEnd(answer.until);
  draw();
}

function showAppealState(kind, { decision, comment } = {}) {
  $('appeal-open').hidden = true;
  $('appeal-form').hidden = true;
  const status = $('appeal-status');
  status.hidden = false;
  status.replaceChildren();
  if (kind === 'resolved') {
    status.dataset.tone = 'info';
    const label = document.createElement('strong');
    label.textContent = 'Decisión:';
    const line = document.createElement('p');
    line.append(label, ` ${decision || '—'}`);
    status.append(line);
    if (comment) {
      const note = document.createElement('p');
      note.className = 'appeal-comment';
      note.textContent = comment;
      status.append(note);
    }
    return;
  }
  status.dataset.tone = kind === 'accepted' ? 'success' : 'warning';
  status.textContent = { review: TEXTS.inReview, sent: TEXTS.sent, accepted: TEXTS.accepted }[kind];
}

function showAppealForm() {
  $('appeal-open').hidden = true;
  $('appeal-status').hidden = true;
  $('appeal-form').hidden = false;
  $('appeal-comment').focus();
}

async function loadAppeal() {
  $('appeal-section').hidden = false;
  let answer = null;
  try {
    answer = await request('/api/moderation/appeals/mine');
  } catch (err) {
    console.warn('[Ban] No se pudo leer la apelación:', err?.message || err);
  }
  const appeal = answer?.success ? answer.appeal : null;
  if (!appeal) return showAppealForm();
  if (appeal.status === 'open') return showAppealState('review');
  return showAppealState('resolved', { decision: appeal.decision, comment: appeal.resolution_comment });
}

async function sendAppeal(event) {
  event.preventDefault();
  const button = $('appeal-send');
  const comment = $('appeal-comment').value.trim();
  if (!comment) return alert(TEXTS.emptyComment);
  button.disabled = true;
  let answer;
  try {
    answer = await request('/api/moderation/appeals', { method: 'POST', body: { comment } });
  } catch {
    button.disabled = false;
    return alert(TEXTS.networkError);
  }
  if (answer?.success) return showAppealState('sent');
  button.disabled = false;
  return alert(answer?.message || TEXTS.sendFailed);
}

async function listenForChanges() {
  const socket = await getSocket();
  if (!socket) return;
  socket.on('appeal_resolved', ({ decision, comment } = {}) => {
    if (decision === 'overturn') {
      showAppealState('accepted');
      setTimeout(() => { location.href = 'index.html'; }, OVERTURN_REDIRECT_MS);
      return;
    }
    showAppealState('resolved', { decision, comment });
  });
  socket.on('restriction_updated', ({ reason, newExpiresAt } = {}) => {
    if (reason) ban.reason = reason;
    const end = parseEnd(newExpiresAt);
    if (end) {
      ban.permanent = false;
      ban.until = end;
    }
    draw();
  });
}

/** Starts the ban screen. */
export function initBannedPage() {
  Object.assign(ban, banFromQuery(location.search));
  draw();
  $('appeal-open').addEventListener('click', showAppealForm);
  $('appeal-form').addEventListener('submit', sendAppeal);
  $('back-to-login').addEventListener('click', (event) => {
    event.preventDefault();
    localStorage.removeItem('authToken');
    location.href = 'index.html';
  });
  document.body.classList.remove('is-booting');
  if (!token()) return;
  confirmWithBackend();
  loadAppeal();
  listenForChanges();
}
