// Starts application detection for the platform the page runs on.
import { Platform } from '../../platform/index.js';
import { initCurrentApp, onSocketReconnect } from './currentApp.js';
import { startDetector, stopDetector } from './desktopDetector.js';

export async function initAppDetection({ socket, onChange, platform = Platform } = {}) {
  if (!socket) {
    console.warn('[appInitializer] Socket requerido');
    return false;
  }
  initCurrentApp({ socket, onChange, platform });
  // Registered after the connection module's own listener, so the re-send follows "authenticate".
  socket.on('connect', () => {
    console.log('[appInitializer] 🔌 Socket conectado. Reenviando estado...');
    onSocketReconnect();
  });
  if (platform.name === 'desktop') return startDetector(platform);
  // The mobile shell feeds setCurrentApp from its own detector module.
  if (platform.name === 'web') console.log('[appInitializer] Web: detección no soportada');
  return true;
}

export async function stopAppDetection(platform = Platform) {
  if (platform.name === 'desktop') await stopDetector(platform);
}
