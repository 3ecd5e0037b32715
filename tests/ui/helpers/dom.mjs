// A jsdom window installed as the globals the page modules use, plus fetch doubles that serve
// the interface's own files from disk.
import { JSDOM } from 'jsdom';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

export const SHARED_DIR = fileURLToPath(new URL('../../../shared/', import.meta.url));
export const PAGE_ORIGIN = 'http://zephyrnest.test';

const GLOBALS = [
  'window', 'document', 'localStorage', 'sessionStorage', 'navigator', 'location', 'MutationObserver',
  'HTMLElement', 'Node', 'CustomEvent', 'getComputedStyle',
];
// FormData, Blob, Headers, fetch and Event stay Node's own, so requests can really be sent
// (jsdom's WebSocket builds on Node's Event); page events in tests use window.Event.

/**
 * The page modules log every step to the console; in tests those lines go to `consoleLines`
 * instead of the runner's output stream (which Node 20's runner can garble under load).
 */
export const consoleLines = [];
for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
  console[level] = (...args) => consoleLines.push(`${level}: ${args.map(String).join(' ')}`);
}

/** Creates a jsdom window at `url` and makes its objects the process globals. Returns the JSDOM. */
export function installDom({ url = `${PAGE_ORIGIN}/index.html`, html = '<!DOCTYPE html><html><head></head><body></body></html>' } = {}) {
  const dom = new JSDOM(html, { url, pretendToBeVisual: true });
  for (const name of GLOBALS) {
    Object.defineProperty(globalThis, name, { value: dom.window[name], configurable: true, writable: true });
  }
  return dom;
}

/**
 * A fetch double that answers same-origin paths from the shared/ folder (404 when absent) and
 * records every requested path. `overrides` maps a path to a body text served instead.
 */
export function serveSharedFiles(overrides = {}) {
  const requested = [];
  const fetchImpl = async (input) => {
    const url = new URL(String(input), globalThis.document?.baseURI || `${PAGE_ORIGIN}/`);
    requested.push(url.pathname);
    if (url.pathname in overrides) return new Response(overrides[url.pathname], { status: 200 });
    try {
      return new Response(await readFile(join(SHARED_DIR, decodeURIComponent(url.pathname))), { status: 200 });
    } catch {
      return new Response('not found', { status: 404 });
    }
  };
  return { fetch: fetchImpl, requested };
}

/** Resolves once `predicate()` holds, re-checking after every DOM mutation below `root`. */
export function waitForDom(root, predicate) {
  return new Promise((resolve) => {
    if (predicate()) return resolve();
    const obs = new globalThis.MutationObserver(() => {
      if (predicate()) {
        obs.disconnect();
        resolve();
      }
    });
    obs.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
  });
}

/** Imports a fresh instance of a shared/ module (its own module state). */
let instance = 0;
export function importFresh(relPath) {
  const url = new URL(`../../../shared/${relPath}`, import.meta.url);
  url.searchParams.set('instance', String(++instance));
  return import(url.href);
}

/**
 * Installs a fetch double for a page: "/app/api/..." is answered from `routes` ("METHOD /api/path"
 * → a body or a promise of one; an Error → 400 with its message; no entry → { success: true }),
 * every other path from shared/. Returns the API calls in order as { key, body }.
 */
export function routedFetch(routes) {
  const calls = [];
  const files = serveSharedFiles();
  globalThis.fetch = async (url, init = {}) => {
    const u = new URL(String(url), `${PAGE_ORIGIN}/`);
    if (!u.pathname.startsWith('/app/api/')) return files.fetch(url);
    const key = `${init.method || 'GET'} ${u.pathname.slice(4)}`;
    calls.push({ key, body: typeof init.body === 'string' ? JSON.parse(init.body) : null });
    const answer = await routes[key];
    if (answer instanceof Error) return new Response(JSON.stringify({ message: answer.message }), { status: 400 });
    return new Response(JSON.stringify(answer ?? { success: true }), { status: 200 });
  };
  return calls;
}
