// Stand-ins for the page's navigation and timers, so tests can see where a page went and how
// long it meant to wait without waiting.

/**
 * Replaces the global `location` with a recorder: assignments to href and calls of replace()
 * are kept in `visits` ({how, url}) instead of navigating.
 */
export function installFakeLocation(start = 'http://zephyrnest.test/index.html') {
  const fake = createFakeLocation(start);
  Object.defineProperty(globalThis, 'location', { value: fake, configurable: true, writable: true });
  return fake;
}

/** A location recorder like installFakeLocation's, without installing it. */
export function createFakeLocation(start) {
  const current = new URL(start);
  const visits = [];
  const fake = {
    visits,
    get href() { return current.href; },
    set href(url) { visits.push({ how: 'assign', url: String(url) }); },
    assign(url) { visits.push({ how: 'assign', url: String(url) }); },
    replace(url) { visits.push({ how: 'replace', url: String(url) }); },
    reload() { visits.push({ how: 'reload', url: current.href }); },
    get pathname() { return current.pathname; },
    get search() { return current.search; },
    get origin() { return current.origin; },
    get protocol() { return current.protocol; },
    get hash() { return current.hash; },
    get host() { return current.host; },
  };
  return fake;
}

/** A Storage-like object over a plain map, for scripts run outside a DOM. */
export function memoryStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
    clear: () => map.clear(),
  };
}

/**
 * Replaces setTimeout with one that runs callbacks at once (on the next turn) and records each
 * requested delay in `delays`. `settled()` resolves once every timer scheduled so far (and any
 * a callback schedules in turn) has run, so a test can await work the page left for later, such
 * as a redirect. `restore()` cancels timers still pending, so none of them can act on the next
 * test's globals, and puts the real functions back. Not for tests that do real network I/O,
 * whose libraries keep timers of their own.
 */
export function recordTimers() {
  const realSet = globalThis.setTimeout;
  const realClear = globalThis.clearTimeout;
  const delays = [];
  const pending = new Set();
  let waiters = [];
  const wakeIfIdle = () => {
    if (pending.size > 0) return;
    const ready = waiters;
    waiters = [];
    for (const resolve of ready) resolve();
  };
  globalThis.setTimeout = (fn, ms = 0, ...args) => {
    delays.push(ms);
    const handle = realSet(() => {
      pending.delete(handle);
      try {
        fn(...args);
      } finally {
        wakeIfIdle();
      }
    }, 0);
    pending.add(handle);
    return handle;
  };
  globalThis.clearTimeout = (handle) => {
    realClear(handle);
    if (pending.delete(handle)) wakeIfIdle();
  };
  return {
    delays,
    settled: () => new Promise((resolve) => {
      waiters.push(resolve);
      wakeIfIdle();
    }),
    restore: () => {
      for (const handle of pending) realClear(handle);
      pending.clear();
      wakeIfIdle();
      globalThis.setTimeout = realSet;
      globalThis.clearTimeout = realClear;
    },
  };
}

/**
 * A fetch double answering from a script, one entry per call: {status, body} or {throws}.
 * The last entry repeats. `calls` keeps {url, init} of every call.
 */
export function scriptedFetch(script) {
  const calls = [];
  const fetchImpl = async (url, init = {}) => {
    const step = script[Math.min(calls.length, script.length - 1)];
    calls.push({ url: String(url), init });
    if (step.throws) throw step.throws;
    return new Response(step.body ?? '', { status: step.status ?? 200 });
  };
  return { fetch: fetchImpl, calls };
}

/**
 * A connection stand-in: `emit` records into `emitted`, one handler per event, and `fire(event,
 * payload)` delivers an event from the "server".
 */
export function fakeSocket() {
  const handlers = new Map();
  const emitted = [];
  return {
    connected: true,
    emitted,
    on: (event, fn) => handlers.set(event, fn),
    off: (event) => handlers.delete(event),
    emit: (event, payload) => emitted.push([event, payload]),
    fire: (event, payload) => handlers.get(event)?.(payload),
  };
}
