// Application shell: decides whether the page may be shown, records where the user was, loads
// the page's texts, starts the main window's background services once, mounts the shared
// chrome and starts the page's own module. Which page is which, and what it needs, is in
// modules/pageRegistry.js.
import { loadTranslations } from './modules/i18n/engine.js';
import { ensureFirstLanguage } from './modules/i18n/languages.js';
import { fetchCurrentUser, getCurrentUserId } from './modules/state.js';
import { getSocket } from './modules/socket.js';
import { apiFetch } from './modules/api.js';
import {
  namespacesFor, entryDestination, routeDecision, embeddedRouteFor, chatMasterReplacement, NavigationState,
} from './modules/navigation.js';
import { pageFor } from './modules/pageRegistry.js';
import { startNativeFeelGuard, startScrollbarAutoHide, markLoadedImages } from './modules/ui/pageBehaviours.js';
import { installGlobalHelpers, toggleFollow, safeBack } from './modules/ui/globalHelpers.js';
import { applyBubbleTheme } from './modules/ui/bubbleTheme.js';
import { applyEquippedFrames } from './modules/ui/avatarFrames.js';
import { mountChrome } from './modules/ui/chromeMarkup.js';
import { fillIcons } from './modules/ui/menuIcons.js';
import { initSideMenu } from './modules/ui/sideMenu.js';
import { initFriendsSidebar, listenFriendStatus } from './modules/ui/friendsSidebar.js';
import { initNotifications } from './modules/ui/notifications.js';
import { initMissionListener } from './modules/ui/missionToast.js';
import { initBadgeListener, checkUnseenBadges } from './modules/ui/badgeModal.js';
import { openQuickProfile } from './modules/ui/quickProfile.js';

export { getUserColor, getDynamicUserIcon, getDynamicGroupIcon, getAvatarIdentity } from './modules/ui/avatarIdentity.js';
export { showAppAlert, showAppConfirm } from './modules/ui/appDialogs.js';
export { showMissionToast } from './modules/ui/missionToast.js';
export { NavigationState, applyEquippedFrames, applyBubbleTheme, toggleFollow, safeBack, openQuickProfile };

const PENDING_URL_KEY = 'pending_notification_url';
const isEmbedded = () => document.documentElement.classList.contains('embedded');
const hasToken = () => Boolean(localStorage.getItem('authToken'));

function showBody() {
  document.body.classList.remove('is-booting');
}

async function loadRoute(route) {
  try {
    const mod = await import(`./modules/pages/${route.module}.js`);
    if (route.entry) await mod[route.entry]();
  } catch (err) {
    console.error('Error crítico cargando módulo para:', route.file, err);
  }
}

// Chat links open the three-pane chat master page on windows wider than 767 px: a chat list
// opened in the main window is replaced, and links to it are pointed at the master page.
function replaceChatList() {
  const replacement = chatMasterReplacement(location.href, window.innerWidth);
  if (replacement) location.replace(replacement);
  return Boolean(replacement);
}

function rewriteChatLinks() {
  for (const link of document.querySelectorAll('a[href]')) {
    const target = chatMasterReplacement(new URL(link.getAttribute('href'), location.href).href, window.innerWidth);
    if (target) link.href = target;
  }
}

async function startBackgroundServices(friends) {
  try {
    const socket = await getSocket();
    if (!socket) return;
    initNotifications(socket);
    listenFriendStatus(socket, friends);
    initMissionListener(socket);
    // Push registration exists only in the mobile shell.
    initBadgeListener(socket);
    checkUnseenBadges();
    // Media the user sent is served to other members from this page's local store.
    const { registerMediaRelayService } = await import('./modules/chat/relay.js');
    registerMediaRelayService(socket, getCurrentUserId);
  } catch (err) {
    console.error('❌ APP: Error durante la inicialización de módulos en tiempo real:', err);
  }
}

async function routeEntryPage(page, user) {
  if (user) {
    const lastPath = NavigationState.getLastPath();
    NavigationState.clearPath();
    location.replace(entryDestination(lastPath));
    return;
  }
  await loadRoute(page);
  showBody();
}

async function routeMainPage(page, user) {
  showBody();
  if (!hasToken() || !user) {
    console.warn('🚫 Acceso no autorizado o sesión no cargada.');
    // A token the backend could not confirm (unreachable) stays, and so does the page.
    if (!hasToken()) {
      NavigationState.clearPath();
      location.replace('index.html');
    }
    return;
  }
  if (page?.file === 'home.html') NavigationState.clearPath();
  NavigationState.saveCurrentPath(location);
  const decision = routeDecision(location.pathname, user);
  if (decision.action === 'redirect') location.replace(decision.to);
  else if (decision.action === 'load') await loadRoute(decision.route);
}

async function startEmbedded() {
  const user = hasToken() ? await fetchCurrentUser() : null;
  startScrollbarAutoHide();
  showBody();
  const route = embeddedRouteFor(location.pathname);
  if (user && route) await loadRoute(route);
}

async function startMainWindow(page, entry) {
  mountChrome();
  fillIcons();
  rewriteChatLinks();
  const menu = initSideMenu();
  menu?.load().catch((err) => console.error('[SideMenu] Error:', err));
  const friends = initFriendsSidebar();
  startScrollbarAutoHide();
  const pendingUrl = localStorage.getItem(PENDING_URL_KEY);

  const user = hasToken() ? await fetchCurrentUser() : null;
  if (user) {
    apiFetch('/api/auth/check-in', { method: 'POST' })
      .then(() => console.log('✅ Check-in diario registrado.'))
      .catch((err) => console.warn('⚠️ Error en check-in diario:', err?.message || err));
  }
  if (pendingUrl) {
    localStorage.removeItem(PENDING_URL_KEY);
    location.replace(pendingUrl);
    return;
  }
  // An entry page with a session is left at once: nothing to start there.
  if (user && !entry) await startBackgroundServices(friends);
  // The forced-update check exists only in the mobile shell.
  if (entry) await routeEntryPage(page, user);
  else await routeMainPage(page, user);
  applyBubbleTheme();
}

async function start() {
  try {
    if (window.__ZN_BOOT__ && (await window.__ZN_BOOT__)) return;
    startNativeFeelGuard();
    markLoadedImages();
    installGlobalHelpers();
    const embedded = isEmbedded();
    if (!embedded && replaceChatList()) return;
    const page = pageFor(location.pathname);
    const entry = page?.start === 'entry';
    if (entry) await ensureFirstLanguage();
    for (const namespace of namespacesFor(location.pathname)) {
      await loadTranslations(namespace).catch((err) => console.error('[i18n] Error cargando traducciones:', err));
    }
    if (!entry) showBody();
    if (hasToken()) applyEquippedFrames().catch((err) => console.warn('[Frames] Error:', err));
    if (embedded) await startEmbedded();
    else await startMainWindow(page, entry);
  } catch (err) {
    console.error('❌ [BOOT] Error fatal:', err);
    showBody();
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
