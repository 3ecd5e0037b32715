// Page names and destinations used by the shell's routing; the pages themselves are in pageRegistry.js.
import { PAGES, MODERATORS, pageFor, fileOf } from './pageRegistry.js';

export const LAST_PATH_KEY = 'app_last_visited_path';

/** The page name of a path: the file name without ".html"; "index" for the root. */
export function pageNameOf(path) {
  return fileOf(path).replace(/\.html$/, '');
}

/** Sign-in and registration pages (and the bare root). */
export function isEntryPage(path) {
  return pageFor(path)?.start === 'entry';
}

/** The translation namespace the shell loads first for a page name. */
export function namespaceOf(pageName) {
  const page = pageFor(`${pageName}.html`);
  if (page?.namespaces.length) return page.namespaces[0];
  console.log(`[i18n] La página '${pageName}' no tiene módulo propio, usando 'home' como fallback.`);
  return 'home';
}

/** Every namespace the shell loads for the page at `path`, before its module starts. */
export function namespacesFor(path) {
  const page = pageFor(path);
  const own = page?.namespaces.length ? page.namespaces : [namespaceOf(pageNameOf(path))];
  return page?.start === 'entry' ? own : [...own, 'shell'];
}

/** Where an entry page sends a signed-in user: the last recorded internal page, else home. */
export function entryDestination(lastPath) {
  const path = String(lastPath || '');
  const usable = path && !isEntryPage(path) && !/^[a-z][a-z0-9+.-]*:|^[\\/]{2}|\\/i.test(path);
  return usable ? `/${path.replace(/^\/+/, '')}` : 'home.html';
}

// Pages whose path is never recorded as the place to resume.
const UNRECORDED = ['index.html', 'register.html', 'profile.html'];

/** Whether `role` may open a page limited to `roles` (no limit: everyone signed in). */
export function roleAllows(roles, role) {
  return !roles || roles.includes(String(role ?? ''));
}

/** Whether the side menu shows the moderation entry to `role`. */
export function canModerate(role) {
  return roleAllows(MODERATORS, role);
}

/** The record of a framed page whose module a frame starts, or null. */
export function embeddedRouteFor(path, pages = PAGES) {
  const page = pageFor(path, pages);
  return page?.embeddable ? page : null;
}

/**
 * What the shell does with a signed-in (non-entry, main-window) page:
 * { action: 'load', route } | { action: 'redirect', to: 'home.html' } | { action: 'none' }.
 */
export function routeDecision(path, user, pages = PAGES) {
  const route = pageFor(path, pages);
  if (!route?.module || route.start !== 'shell') return { action: 'none' };
  if (!roleAllows(route.roles, user?.role)) return { action: 'redirect', to: 'home.html' };
  return { action: 'load', route };
}

/**
 * On windows wider than 767 px the chat list opens inside the chat master page. The URL to go to
 * instead of `href` (same query), or null when it stays.
 */
export function chatMasterReplacement(href, width) {
  if (width <= 767) return null;
  const url = new URL(href);
  if (fileOf(url.pathname) !== 'chat_list.html' || url.searchParams.has('embed')) return null;
  url.pathname = url.pathname.replace(/chat_list\.html$/, 'chat_master.html');
  return url.href;
}

/** Where the user was: the path and query of the last internal page of the main window. */
export const NavigationState = {
  saveCurrentPath(loc = globalThis.location) {
    const path = loc.pathname.replace(/^\/+/, '') + loc.search;
    // Compared by file name, so that "user_profile.html" is still recorded.
    if (UNRECORDED.includes(fileOf(loc.pathname))) return false;
    localStorage.setItem(LAST_PATH_KEY, path);
    return true;
  },
  getLastPath() {
    return localStorage.getItem(LAST_PATH_KEY);
  },
  clearPath() {
    localStorage.removeItem(LAST_PATH_KEY);
  },
  /** Back when the history has somewhere to go, otherwise home. */
  safeBack(win = globalThis.window) {
    if (win.history.length > 1) win.history.back();
    else win.location.href = 'home.html';
  },
};
