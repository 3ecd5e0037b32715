// The current application of this document and its report to the backend.
import { normalizeAppId, getAppData } from './appData.js';
import { Platform } from '../../platform/index.js';

let current = null;
let socket = null;
let changeCallback = null;
let platform = Platform;

export function initCurrentApp({ socket: s, onChange, platform: p } = {}) {
  socket = s || null;
  changeCallback = typeof onChange === 'function' ? onChange : null;
  if (p) platform = p;
}

export function getCurrentApp() {
  return current;
}

function send() {
  if (!socket || !socket.connected) {
    console.log('[currentApp] Socket no conectado, no se emite');
    return false;
  }
  socket.emit('update_current_app', current
    ? { package: current.id, name: current.name, icon: current.icon }
    : { package: null, name: null, icon: null });
  return true;
}

/** Sets the current application (an empty id clears it), reports it and tells the callback. */
export async function setCurrentApp(id, options = {}) {
  if (!id) {
    current = null;
  } else {
    const appId = normalizeAppId(id, platform.name);
    const data = await getAppData(appId, options, platform);
    current = { id: appId, name: data?.name || appId, icon: data?.icon || null, is_game: data?.is_game ?? null };
  }
  send();
  changeCallback?.(current);
  return current;
}

/** Re-sends the current state after the connection comes back. */
export function onSocketReconnect() {
  return send();
}
