// Helpers shared by every page.
import { API_BASE_URL } from './api.js';

/** The URL of a path the backend returned: absolute addresses unchanged, others under the REST base. */
export function getFullImageUrl(path) {
  if (!path) return '';
  const text = String(path);
  return text.startsWith('http') ? text : API_BASE_URL + text;
}

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text made safe to place inside markup built as a string. */
export function escapeHtml(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

/** True for absolute http and https addresses, the only ones that may become links. */
export function isHttpUrl(value) {
  try {
    const url = new URL(String(value));
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

/** Resolves after `ms` milliseconds. */
export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
