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
