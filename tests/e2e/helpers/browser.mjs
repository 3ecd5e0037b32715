// Chromium for end-to-end tests: Debian's /usr/bin/chromium through playwright-core, headless,
// plus the real server serving the pages (tests/server/helpers/server.mjs).
//
//   const env = await startBrowserEnv();            // server (fresh data, --ui shared) + browser
//   const page = await env.newPage({ lang: 'es' }); // clean storage, language pinned
//   await page.goto(env.url('index.html'));
//   ...
//   await env.stop();
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, serverBinary } from '../../server/helpers/server.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const SHARED_DIR = path.join(ROOT, 'shared');
export const ARTIFACTS_DIR = path.join(ROOT, 'tests', 'e2e', 'artifacts');

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
];

// Waits in these tests are for conditions, never fixed pauses; on a loaded machine a page can
// take well over Playwright's default 30 s to get there, so every wait gets this much.
export const WAIT_TIMEOUT_MS = 120_000;

export function chromiumPath() {
  return process.env.CHROMIUM_BIN || '/usr/bin/chromium';
}

/** Why end-to-end tests cannot run here, or false when they can. */
export function missingRequirement() {
  if (!existsSync(chromiumPath())) return `Chromium not found at ${chromiumPath()}`;
  if (!existsSync(path.join(SHARED_DIR, 'libs', 'socket.io'))) return 'shared/libs is missing: run `node tools/copy-libs.mjs`';
  try {
    serverBinary();
  } catch (err) {
    return err.message;
  }
  return false;
}

// `dataDir`: an existing data folder for the server (left in place by stop()).
export async function startBrowserEnv({ viewport = { width: 1280, height: 800 }, dataDir } = {}) {
  const server = await startServer({ ui: SHARED_DIR, dataDir });
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: CHROMIUM_ARGS });
  const contexts = new Set();
  return {
    server,
    browser,
    url: (page) => `${server.origin}/${page.replace(/^\//, '')}`,

    /**
     * A page in a fresh context (empty storage) whose interface language is pinned to `lang`
     * (unless null). `logs` collects the page's console lines.
     */
    async newPage({ lang = 'es', size = viewport, initScript } = {}) {
      const context = await browser.newContext({ viewport: size, locale: 'es-ES' });
      contexts.add(context);
      context.setDefaultTimeout(WAIT_TIMEOUT_MS);
      context.setDefaultNavigationTimeout(WAIT_TIMEOUT_MS);
      if (lang) await context.addInitScript((l) => { if (!localStorage.getItem('app-lang')) localStorage.setItem('app-lang', l); }, lang);
      if (initScript) await context.addInitScript(initScript);
      const page = await context.newPage();
      page.logs = [];
      page.on('console', (msg) => page.logs.push(`${msg.type()}: ${msg.text()}`));
      page.on('pageerror', (err) => page.logs.push(`pageerror: ${err.message}`));
      return page;
    },

    /**
     * Writes `entries` into the origin's local storage from a static file of the origin, so no
     * page script runs (and perhaps navigates away) while the storage changes under it.
     */
    async seedStorage(page, entries) {
      await page.goto(`${server.origin}/css/themes.css`);
      await page.evaluate((items) => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, entries);
    },

    /** Saves a screenshot under tests/e2e/artifacts/ for review. */
    async screenshot(page, name) {
      await mkdir(ARTIFACTS_DIR, { recursive: true });
      await page.screenshot({ path: path.join(ARTIFACTS_DIR, `${name}.png`) });
    },

    async stop() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close();
      await server.stop();
    },
  };
}

/**
 * Resolves once the page's shared connection is up and the server has bound it to the user: one
 * more "authenticate" on the same socket is answered only after the page's own one was handled.
 * Needed before causing an event that the server sends to the user's connections only once.
 */
export async function realtimeReady(page) {
  await page.waitForFunction(() => window.socket?.connected === true);
  const answer = await page.evaluate(() => window.socket.emitWithAck('authenticate', localStorage.getItem('authToken')));
  if (!answer?.success) throw new Error(`the page's connection was not authenticated: ${JSON.stringify(answer)}`);
}

/** Resolves once the element matching `selector` shows exactly `text` (a RegExp matches instead). */
export async function waitForText(page, selector, text, { timeout = WAIT_TIMEOUT_MS } = {}) {
  const pattern = text instanceof RegExp ? { source: text.source, flags: text.flags } : null;
  await page.waitForFunction(
    ({ selector, text, pattern }) => {
      const el = document.querySelector(selector);
      if (!el) return false;
      const value = el.textContent.trim();
      return pattern ? new RegExp(pattern.source, pattern.flags).test(value) : value === text;
    },
    { selector, text: pattern ? null : text, pattern },
    { timeout },
  );
  return (await page.textContent(selector)).trim();
}

const RECORD_KEY = 'zn-test-recorded-texts';

/**
 * Starts recording every text the element matching `selector` shows on the current page, for
 * texts shown only briefly before the page leaves (a success line just before a redirect).
 * The record lives in the tab's session storage, so `recordedTexts` still reads it on the
 * next page of the same origin.
 */
export async function recordTexts(page, selector) {
  await page.evaluate(({ selector, key }) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`nothing matches ${selector}`);
    const note = () => {
      const seen = JSON.parse(sessionStorage.getItem(key) || '[]');
      const value = el.textContent.trim();
      if (seen[seen.length - 1] !== value) sessionStorage.setItem(key, JSON.stringify([...seen, value]));
    };
    new MutationObserver(note).observe(el, { childList: true, characterData: true, subtree: true });
  }, { selector, key: RECORD_KEY });
}

/** The texts recorded by `recordTexts` in this tab, oldest first. */
export async function recordedTexts(page) {
  return JSON.parse((await page.evaluate((key) => sessionStorage.getItem(key), RECORD_KEY)) || '[]');
}

/** The interface's local storage entry `key` in `page`. */
export function storageItem(page, key) {
  return page.evaluate((k) => localStorage.getItem(k), key);
}
