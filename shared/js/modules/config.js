// The backend origin: the one setting of the pages. The desktop host may inject its own value at
// start-up; pages served over http(s) by the server itself talk to their own origin.

export const DEFAULT_BACKEND_ORIGIN = 'http://127.0.0.1:8470';

/** The backend origin for a page window (no trailing "/"). */
export function resolveBackendOrigin(win = globalThis.window) {
  const injected = win?.__ZN_BACKEND_ORIGIN__;
  if (typeof injected === 'string' && /^https?:\/\//i.test(injected.trim())) {
    return injected.trim().replace(/\/+$/, '');
  }
  const loc = win?.location;
  if (loc && (loc.protocol === 'http:' || loc.protocol === 'https:')) return loc.origin;
  return DEFAULT_BACKEND_ORIGIN;
}

export const BACKEND_ORIGIN = resolveBackendOrigin();
