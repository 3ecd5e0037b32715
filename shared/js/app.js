// Application shell: decides whether the page may be shown, loads its texts and starts its
// module. Entry pages (sign-in and registration) send a signed-in user on to where they were.
import { loadTranslations } from './modules/i18n/engine.js';
import { ensureFirstLanguage } from './modules/i18n/languages.js';
import { fetchCurrentUser } from './modules/state.js';
import { getSocket } from './modules/socket.js';
import { LAST_PATH_KEY, pageNameOf, isEntryPage, namespaceOf, entryDestination } from './modules/navigation.js';

// Page modules of the signed-in pages this build has, by page name.
const PAGE_MODULES = {
  home: () => import('./modules/pages/home.js').then((m) => m.initHomePage()),
  chat: () => import('./modules/pages/chat.js').then((m) => m.initChatPage()),
};

const ENTRY_MODULES = {
  index: () => import('./modules/pages/index.js').then((m) => m.initIndexPage()),
  register: () => import('./modules/pages/register.js').then((m) => m.initRegisterPage()),
};

function showBody() {
  document.body.classList.remove('is-booting');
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

async function startRealtime() {
  try {
    await getSocket();
  } catch (err) {
    console.error('❌ APP: Error durante la inicialización de módulos en tiempo real:', err);
  }
}

async function routeOtherPage(name) {
  showBody();
  const user = localStorage.getItem('authToken') ? await fetchCurrentUser() : null;
  if (!user) {
    console.warn('🚫 Acceso no autorizado o sesión no cargada.');
    // A token the backend could not confirm (unreachable) stays, and so does the page.
    if (!localStorage.getItem('authToken')) {
      localStorage.removeItem(LAST_PATH_KEY);
      location.replace('index.html');
    }
    return;
  }
  if (!document.documentElement.classList.contains('embedded')) await startRealtime();
  // Where a later start resumes; the profile editor is never recorded.
  if (name !== 'profile') localStorage.setItem(LAST_PATH_KEY, location.pathname.replace(/^\/+/, '') + location.search);
  try {
    await PAGE_MODULES[name]?.();
  } catch (err) {
    console.error('Error crítico cargando módulo para:', name, err);
  }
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
    else await routeOtherPage(name);
  } catch (err) {
    console.error('❌ [BOOT] Error fatal:', err);
    showBody();
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
