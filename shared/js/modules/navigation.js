// Page names and destinations used by the shell's routing.

export const LAST_PATH_KEY = 'app_last_visited_path';

// Pages with a translation namespace of their own; any other page uses "home".
const PAGE_NAMESPACES = new Set([
  'home', 'index', 'register', 'chat', 'chat_list', 'group_info', 'chat_master', 'settings', 'profile', 'themes',
  'search', 'shop', 'comments', 'create_post', 'user_profile', 'followers_list', 'music_detail', 'categorize_apps',
  'bot_list', 'bot_manager', 'bot_factory', 'bot_editor', 'badge_manager', 'moderation', 'video_feed', 'live_watch',
  'admin_shop_upload', 'game_communities', 'stream_stats',
]);

/** The page name of a path: the file name without ".html"; "index" for the root. */
export function pageNameOf(path) {
  const file = String(path).split('/').pop() || 'index.html';
  return file.replace(/\.html$/, '');
}

/** Sign-in and registration pages (and the bare root). */
export function isEntryPage(path) {
  return path.includes('index.html') || path.includes('register.html') || path === '/' || path.endsWith('/');
}

/** The translation namespace the shell loads for a page name. */
export function namespaceOf(pageName) {
  if (PAGE_NAMESPACES.has(pageName)) return pageName;
  console.log(`[i18n] La página '${pageName}' no tiene módulo propio, usando 'home' como fallback.`);
  return 'home';
}

/** Where an entry page sends a signed-in user: the last recorded internal page, else home. */
export function entryDestination(lastPath) {
  const path = String(lastPath || '');
  const usable = path && !path.includes('index.html') && !path.includes('register.html') && !/^[a-z][a-z0-9+.-]*:|^[\\/]{2}|\\/i.test(path);
  return usable ? `/${path.replace(/^\/+/, '')}` : 'home.html';
}

// Pages whose path is never recorded as the place to resume.
const UNRECORDED = ['index.html', 'register.html', 'profile.html'];
const MODERATOR_ROLES = ['admin', 'moderator', 'mod'];

/**
 * Page modules, matched by a substring of the path, first match first. `entry` is the module's
 * entry function (null: the module runs on load); `roles` limits who may open the page.
 */
export const PAGE_ROUTES = [
  { page: 'home.html', module: 'home', entry: 'initHomePage' },
  { page: 'comments.html', module: 'comments', entry: 'initCommentsPage' },
  { page: 'create_post.html', module: 'createPost', entry: 'initCreatePostPage' },
  { page: 'user_profile.html', module: 'userProfile', entry: 'initUserProfilePage' },
  { page: 'profile.html', module: 'profile', entry: 'initProfilePage' },
  { page: 'followers_list.html', module: 'followersList', entry: 'initFollowersListPage' },
  { page: 'search.html', module: 'search', entry: 'initSearchPage' },
  { page: 'music_detail.html', module: 'musicDetail', entry: 'initMusicDetailPage' },
  { page: 'chat.html', module: 'chat', entry: 'initChatPage' },
  { page: 'chat_list.html', module: 'chatList', entry: 'initChatListPage' },
  { page: 'settings.html', module: 'settings', entry: 'initSettingsPage' },
  { page: 'themes.html', module: 'themes', entry: 'initThemesPage' },
  { page: 'categorize_apps.html', module: 'categorizeApps', entry: 'initCategorizeAppsPage' },
  { page: 'bot_list.html', module: 'botList', entry: 'initBotListPage', roles: ['admin'] },
  { page: 'bot_manager.html', module: 'botManager', entry: 'initBotManagerPage', roles: ['admin'] },
  { page: 'badge_manager.html', module: 'badgeManager', entry: 'initBadgeManagerPage', roles: ['admin'] },
  { page: 'moderation.html', module: 'moderation', entry: 'initModerationPage', roles: MODERATOR_ROLES },
  { page: 'video_feed.html', module: 'videoFeed', entry: 'initVideoFeedPage' },
  { page: 'group_info.html', module: 'groupInfo', entry: 'initGroupInfoPage' },
  { page: 'bot_factory.html', module: 'botFactory', entry: 'initBotFactoryPage' },
  { page: 'bot_editor.html', module: 'botEditor', entry: 'initBotEditorPage' },
  { page: 'admin_shop_upload.html', module: 'adminShopUpload', entry: 'initAdminShopUpload' },
  { page: 'shop.html', module: 'shop', entry: 'initShopPage' },
  { page: 'stream_stats.html', module: 'streamStats', entry: null },
];

// The only pages a frame loads a module for.
const EMBEDDED_PAGES = ['chat.html', 'chat_list.html', 'group_info.html'];

/** Whether `role` may open a page limited to `roles` (no limit: everyone signed in). */
export function roleAllows(roles, role) {
  return !roles || roles.includes(String(role ?? ''));
}

/** Whether the side menu shows the moderation entry to `role`. */
export function canModerate(role) {
  return roleAllows(MODERATOR_ROLES, role);
}

/** The route of a path (main window), or null for pages that run their own scripts. */
export function routeFor(path) {
  return PAGE_ROUTES.find((route) => String(path).includes(route.page)) || null;
}

/** The route of a framed page, or null: frames load only the chat, chat list and group info. */
export function embeddedRouteFor(path) {
  const route = routeFor(path);
  return route && EMBEDDED_PAGES.includes(route.page) ? route : null;
}

/**
 * What the shell does with a signed-in (non-entry, main-window) page:
 * { action: 'load', route } | { action: 'redirect', to: 'home.html' } | { action: 'none' }.
 */
export function routeDecision(path, user) {
  const route = routeFor(path);
  if (!route) return { action: 'none' };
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
  if (!url.pathname.endsWith('chat_list.html') || url.searchParams.has('embed')) return null;
  url.pathname = url.pathname.replace(/chat_list\.html$/, 'chat_master.html');
  return url.href;
}

/** Where the user was: the path and query of the last internal page of the main window. */
export const NavigationState = {
  saveCurrentPath(loc = globalThis.location) {
    const path = loc.pathname.replace(/^\/+/, '') + loc.search;
    // Compared by file name, so that "user_profile.html" is still recorded.
    const file = loc.pathname.split('/').pop();
    if (UNRECORDED.includes(file)) return false;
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
