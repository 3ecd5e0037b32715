// Localisation engine: loads the translation namespaces a page needs, fills the elements that
// name a key in a marker attribute, keeps doing so for elements added later, and offers t().
// Spanish is the source language: an element whose key is missing keeps the text of the page.

const LANG_KEY = 'app-lang';
const DEFAULT_LANG = 'es';
const COMMON_NS = 'common';
const REAPPLY_DELAY_MS = 50;

// Marker attribute → what it fills (null = the text content).
const MARKERS = [
  ['data-i18n', null],
  ['data-i18n-placeholder', 'placeholder'],
  ['data-i18n-title', 'title'],
  ['data-i18n-aria-label', 'aria-label'],
  ['data-i18n-alt', 'alt'],
];
const MARKER_SELECTOR = MARKERS.map(([attr]) => `[${attr}]`).join(',');

/** The merged dictionary of every namespace loaded on this page (read-only for callers). */
export const dict = {};

// (language/namespace) → the promise of its one fetch on this page load, failed ones included.
const loadedPairs = new Map();
let watcher = null;
let reapplyTimer = null;

/** The language the interface shows: local storage "app-lang", "es" when absent. */
export function getCurrentLanguage() {
  try {
    return globalThis.localStorage?.getItem(LANG_KEY) || DEFAULT_LANG;
  } catch {
    return DEFAULT_LANG;
  }
}

/** Date and number locale of the current language. */
export function getFormatLocale() {
  return getCurrentLanguage() === 'en' ? 'en-US' : 'es-ES';
}

/**
 * The text for `key`, or the key itself when no namespace loaded so far has it.
 * `params` replaces placeholders such as {message} by plain text substitution.
 */
export function t(key, params) {
  const text = typeof dict[key] === 'string' && dict[key] !== '' ? dict[key] : key;
  if (!params) return text;
  return Object.entries(params).reduce(
    (out, [name, value]) => out.split(`{${name}}`).join(String(value)),
    text,
  );
}

function loadNamespace(lang, ns) {
  const pair = `${lang}/${ns}`;
  if (!loadedPairs.has(pair)) loadedPairs.set(pair, fetchNamespace(lang, ns));
  return loadedPairs.get(pair);
}

async function fetchNamespace(lang, ns) {
  const url = `./js/modules/i18n/${lang}/${ns}.json`;
  console.log('🔍 Intentando cargar:', url);
  try {
    const res = await fetch(url);
    if (!res.ok) throw new Error(`HTTP ${res.status}`);
    const data = JSON.parse(await res.text());
    if (!data || typeof data !== 'object' || Array.isArray(data)) throw new Error('no es un objeto');
    Object.assign(dict, data);
  } catch (err) {
    console.error('❌ Fallo en la carga de traducción', url, err?.message || err);
  }
}

/**
 * Loads "common" and the namespace of `pageName` in the current language (each at most once
 * per page load), applies the markers and starts the watcher.
 */
export async function loadTranslations(pageName) {
  const lang = getCurrentLanguage();
  const namespaces = [COMMON_NS];
  if (pageName && pageName !== COMMON_NS) namespaces.push(pageName);
  await Promise.all(namespaces.map((ns) => loadNamespace(lang, ns)));
  applyTranslations();
  startWatcher();
}

/** Fills every marked element below `root` (the whole document by default) now. */
export function applyTranslations(root = globalThis.document) {
  if (!root?.querySelectorAll) return;
  const elements = [...root.querySelectorAll(MARKER_SELECTOR)];
  if (root.matches?.(MARKER_SELECTOR)) elements.push(root);
  for (const el of elements) {
    for (const [attr, target] of MARKERS) {
      const key = el.getAttribute(attr);
      if (!key) continue;
      const text = dict[key];
      if (typeof text !== 'string' || text === '') continue;
      if (target === null) {
        if (el.textContent !== text) el.textContent = text;
      } else if (el.getAttribute(target) !== text) {
        el.setAttribute(target, text);
      }
    }
  }
}

function carriesMarker(node) {
  return node.nodeType === 1 && (node.matches(MARKER_SELECTOR) || node.querySelector(MARKER_SELECTOR) !== null);
}

function scheduleReapply() {
  clearTimeout(reapplyTimer);
  reapplyTimer = setTimeout(() => {
    reapplyTimer = null;
    applyTranslations();
  }, REAPPLY_DELAY_MS);
}

function startWatcher() {
  const doc = globalThis.document;
  if (watcher || !doc?.body || typeof globalThis.MutationObserver !== 'function') return;
  watcher = new globalThis.MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (carriesMarker(node)) {
          scheduleReapply();
          return;
        }
      }
    }
  });
  watcher.observe(doc.body, { childList: true, subtree: true });
}
