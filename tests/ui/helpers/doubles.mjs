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
 * requested delay in `delays`. `restore()` puts the real one back. Not for tests that do real
 * network I/O, whose libraries keep timers of their own.
 */
export function recordTimers() {
  const real = globalThis.setTimeout;
  const delays = [];
  globalThis.setTimeout = (fn, ms = 0, ...args) => {
    delays.push(ms);
    return real(fn, 0, ...args);
  };
  return { delays, restore: () => { globalThis.setTimeout = real; } };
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
