// REST client: every call to the backend goes through apiFetch, which adds the session token,
// retries temporary failures and sends a suspended account to the ban screen.
import { BACKEND_ORIGIN } from './config.js';

export const API_BASE_URL = `${BACKEND_ORIGIN}/app`;

const TOKEN_KEY = 'authToken';
const RETRY_DELAY_MS = 1500;
const CHAT_CACHE_LIMIT = 200;
export const MALFORMED_BODY_MESSAGE = 'La respuesta del servidor no tenía el formato esperado.';
export const REDIRECTING_MESSAGE = 'Cuenta suspendida, redirigiendo...';

/** The error apiFetch rejects with: `status` and `data` for HTTP errors, `isRedirecting` for a suspension. */
export class ApiError extends Error {
  constructor(message, { status, data, isRedirecting, retryable = false } = {}) {
    super(message);
    this.name = 'ApiError';
    if (status !== undefined) this.status = status;
    if (data !== undefined) this.data = data;
    if (isRedirecting) this.isRedirecting = true;
    Object.defineProperty(this, 'retryable', { value: retryable, enumerable: false });
  }
}

/** The query string of the ban screen for a suspension record. */
export function banQuery({ permanent, reason, bannedUntil } = {}) {
  const query = new URLSearchParams({ permanent: permanent ? '1' : '0', reason: reason || '' });
  if (bannedUntil !== undefined && bannedUntil !== null && bannedUntil !== '') query.set('until', String(bannedUntil));
  return query.toString();
}

/** Leaves the current page for the ban screen. */
export function redirectToBanScreen(suspension) {
  location.href = `banned.html?${banQuery(suspension)}`;
}

function readToken() {
  try {
    return localStorage.getItem(TOKEN_KEY);
  } catch {
    return null;
  }
}

function isMultipart(body) {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

function buildHeaders(options) {
  const headers = new Headers(options.headers || {});
  const token = readToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  // Multipart bodies get their content type (with the boundary) from the platform.
  if (isMultipart(options.body)) headers.delete('Content-Type');
  else headers.set('Content-Type', 'application/json');
  return headers;
}

function parseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

function httpError(endpoint, res, text) {
  console.error('[API Fetch ERROR]', res.status, endpoint, text);
  const parsed = parseJson(text);
  const body = parsed.ok && parsed.value && typeof parsed.value === 'object' ? parsed.value : null;
  if (body?.code === 'BANNED') {
    if (body.token) localStorage.setItem(TOKEN_KEY, body.token);
    redirectToBanScreen(body);
    return new ApiError(REDIRECTING_MESSAGE, { isRedirecting: true });
  }
  const message = typeof body?.message === 'string' && body.message ? body.message : `Error del servidor: ${res.status}`;
  return new ApiError(message, { status: res.status, data: body, retryable: res.status >= 500 });
}

async function attempt(url, endpoint, options) {
  let res;
  let text;
  try {
    res = await fetch(url, { ...options, headers: buildHeaders(options), cache: 'no-store' });
    text = await res.text();
  } catch (err) {
    console.error('[API Fetch NETWORK ERROR]', endpoint, err?.message || err);
    // A request the caller aborted stays aborted: trying again with the same signal cannot succeed.
    const retryable = !options.signal?.aborted;
    return { error: Object.assign(err instanceof Error ? err : new Error(String(err)), { retryable }) };
  }
  if (!res.ok) return { error: httpError(endpoint, res, text) };
  if (text === '') return { value: { success: true } };
  const parsed = parseJson(text);
  if (!parsed.ok) return { error: new ApiError(MALFORMED_BODY_MESSAGE, { retryable: true }) };
  return { value: parsed.value };
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Sends `options` to API_BASE_URL + endpoint and answers the parsed JSON body. Statuses of 500
 * and above, transport failures and OK bodies that are not JSON are tried again after 1.5 s,
 * `retries` times; other HTTP errors reject at once.
 */
export async function apiFetch(endpoint, options = {}, retries = 2) {
  const url = API_BASE_URL + endpoint;
  const total = retries + 1;
  for (let n = 1; ; n++) {
    console.log(`[API Fetch LOG] Enviando petición a: ${url} (intento ${n}/${total})`);
    const { value, error } = await attempt(url, endpoint, options);
    if (!error) return value;
    if (!error.retryable || n >= total) throw error;
    console.warn('[API Fetch RETRY]', endpoint, 'Reintentando en 1.5s...');
    await pause(RETRY_DELAY_MS);
  }
}

function chatCacheKey(myId, partnerId) {
  return `chat_cache_${myId}_${partnerId}`;
}

/** Local cache of direct conversations: the last 200 message records per pair of users. */
export const ChatCache = {
  set(myId, partnerId, messages) {
    const kept = Array.isArray(messages) ? messages.slice(-CHAT_CACHE_LIMIT) : [];
    try {
      localStorage.setItem(chatCacheKey(myId, partnerId), JSON.stringify(kept));
    } catch (err) {
      console.warn('[ChatCache] No se pudo guardar la conversación:', err?.message || err);
    }
  },
  get(myId, partnerId) {
    const raw = localStorage.getItem(chatCacheKey(myId, partnerId));
    if (raw === null) return null;
    const parsed = parseJson(raw);
    return parsed.ok && Array.isArray(parsed.value) ? parsed.value : null;
  },
};
