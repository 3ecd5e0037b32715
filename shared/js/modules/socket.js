// The page's one shared realtime connection: authenticated on every connect, identified by its
// connection type, and sent to the ban screen the moment the backend suspends the account.
import { BACKEND_ORIGIN } from './config.js';
import { redirectToBanScreen } from './api.js';

const SOCKET_PATH = '/app/socket.io/';
const LIBRARY_URL = new URL('../../libs/socket.io/socket.io.esm.min.js', import.meta.url).href;

let socket = null;
let creating = null;
let presenceBootstrapStarted = false;

/** "main_app" for the window's top-level page, "embed-" + file name for a page inside a frame. */
export function getConnectionType() {
  if (!document.documentElement.classList.contains('embedded')) return 'main_app';
  const file = location.pathname.split('/').pop();
  return `embed-${file || 'unknown'}`;
}

/** Whether this document has started the app-presence bootstrap (main window only, once). */
export function isPresenceBootstrapStarted() {
  return presenceBootstrapStarted;
}

// App presence (foreground application detection and reporting), loaded on first use.
async function startPresenceBootstrap(connection, onChange) {
  const { bootstrapAppDetection } = await import('./presence/appBootstrap.js');
  await bootstrapAppDetection({ socket: connection, onChange });
}

function onAppChanged({ id, name, icon, is_game: isGame } = {}) {
  const detail = { id, name, icon, is_game: isGame };
  console.log('🎮 Juego actual:', detail);
  window.dispatchEvent(new CustomEvent('app-changed', { detail }));
}

function startPresenceOnce(connection, type) {
  if (type !== 'main_app' || presenceBootstrapStarted) return;
  presenceBootstrapStarted = true;
  Promise.resolve()
    .then(() => startPresenceBootstrap(connection, onAppChanged))
    .catch((err) => console.error('❌ [SOCKET] No se pudo arrancar appBootstrap:', err));
}

async function loadLibrary() {
  const mod = await import(LIBRARY_URL);
  const io = mod.io || mod.default;
  if (typeof io !== 'function') throw new Error('La biblioteca Socket.IO no exporta io()');
  return io;
}

async function createSocket() {
  try {
    const token = localStorage.getItem('authToken');
    if (!token) throw new Error('No hay token de autenticación para la conexión del socket.');
    const io = await loadLibrary();
    const connection = io(BACKEND_ORIGIN, { path: SOCKET_PATH });
    connection.on('connect', () => {
      const type = getConnectionType();
      console.log('🚀 SOCKET: Conectado y autenticando como', type);
      connection.emit('authenticate', token, type);
      startPresenceOnce(connection, type);
    });
    connection.onAny((event, ...args) => console.log('📥 Evento recibido:', event, args));
    connection.on('account_suspended', (payload = {}) => redirectToBanScreen(payload));
    socket = connection;
    window.socket = connection;
    return connection;
  } catch (err) {
    console.error('❌ SOCKET: Fallo al inicializar el socket.', err?.message || err);
    return null;
  }
}

/** The shared connection (created on the first call), or null when there is no session. */
export function getSocket() {
  if (socket) return Promise.resolve(socket);
  if (!creating) creating = createSocket().finally(() => { creating = null; });
  return creating;
}
