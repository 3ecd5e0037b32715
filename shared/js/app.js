// Application shell: decides whether the page may be shown, loads its texts and starts its
// module. Entry pages (sign-in and registration) send a signed-in user on to where they were.
import { loadTranslations } from './modules/i18n/engine.js';
import { ensureFirstLanguage } from './modules/i18n/languages.js';
import { fetchCurrentUser } from './modules/state.js';

const LAST_PATH_KEY = 'app_last_visited_path';

// Pages with a translation namespace of their own; any other page uses "home".
const PAGE_NAMESPACES = new Set([
  'home', 'index', 'register', 'chat', 'chat_list', 'group_info', 'chat_master', 'settings', 'profile', 'themes',
  'search', 'shop', 'comments', 'create_post', 'user_profile', 'followers_list', 'music_detail', 'categorize_apps',
  'bot_list', 'bot_manager', 'bot_factory', 'bot_editor', 'badge_manager', 'moderation', 'video_feed', 'live_watch',
  'admin_shop_upload', 'game_communities', 'stream_stats',
]);

const ENTRY_MODULES = {
  index: () => import('./modules/pages/index.js').then((m) => m.initIndexPage()),
  register: () => import('./modules/pages/register.js').then((m) => m.initRegisterPage()),
};

/** The page name of a path: the file name without ".html"; "index" for the root. */
export function pageNameOf(path) {
  const file = path.split('/').pop() || 'index.html';
  return file.replace(/\.html$/, '');
}

export function isEntryPage(path) {
  return path.includes('index.html') || path.includes('register.html') || path === '/' || path.endsWith('/');
}

/** The namespace the shell loads for a page. */
export function namespaceOf(pageName) {
  if (PAGE_NAMESPACES.has(pageName)) return pageName;
  console.log(`[i18n] La página '${pageName}' no tiene módulo propio, usando 'home' como fallback.`);
  return 'home';
}

export function showBody() {
  document.body.classList.remove('is-booting');
}

/** Where an entry page sends a signed-in user: the last recorded page, else home. */
export function entryDestination(lastPath) {
  const usable = lastPath && !lastPath.includes('index.html') && !lastPath.includes('register.html') && !/^[a-z]+:|^\/\//i.test(lastPath);
  return usable ? `/${lastPath.replace(/^\/+/, '')}` : 'home.html';
}

async function routeEntryPage(name) {
  const user = localStorage.getItem('authToken') ? await fetchCurrentUser() : null;
  if (user) {
    const lastPath = localStorage.getItem(LAST_PATH_KEY);
    localStorage.removeItem(LAST_PATH_KEY);
    location.replace(entryDestination(lastPath));
    return;
  }
  await (ENTRY_MODULES[name] || ENTRY_MODULES.index)();
  showBody();
}

async function routeOtherPage() {
  showBody();
  if (!localStorage.getItem('authToken')) {
    console.warn('🚫 Acceso no autorizado o sesión no cargada.');
    localStorage.removeItem(LAST_PATH_KEY);
    location.replace('index.html');
    return;
  }
  if (!(await fetchCurrentUser())) console.warn('🚫 Acceso no autorizado o sesión no cargada.');
}

async function start() {
  try {
    if (window.__ZN_BOOT__ && (await window.__ZN_BOOT__)) return;
    const path = location.pathname;
    const entry = isEntryPage(path);
    const name = pageNameOf(path);
    if (entry) await ensureFirstLanguage();
    await loadTranslations(namespaceOf(entry && name !== 'register' ? 'index' : name)).catch((err) =>
      console.error('[i18n] Error cargando traducciones:', err),
    );
    if (entry) await routeEntryPage(name === 'register' ? 'register' : 'index');
    else await routeOtherPage();
  } catch (err) {
    console.error('❌ [BOOT] Error fatal:', err);
    showBody();
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
