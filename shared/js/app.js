// Application shell: decides whether the page may be shown, loads its texts and starts its
// module. Entry pages (sign-in and registration) send a signed-in user on to where they were.
import { loadTranslations } from './modules/i18n/engine.js';
import { ensureFirstLanguage } from './modules/i18n/languages.js';
import { fetchCurrentUser } from './modules/state.js';
import { LAST_PATH_KEY, pageNameOf, isEntryPage, namespaceOf, entryDestination } from './modules/navigation.js';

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
