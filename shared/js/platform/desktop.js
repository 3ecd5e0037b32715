// Desktop implementation of the platform facade: the browser implementation with the groups that
// the desktop host provides natively (app, device, share, gameDetector) replaced.
import { webImpl } from './web.js';
import { HostCommand } from './hostCommands.js';

export const BRIDGE_GLOBAL = '__ZEPHYRNEST__';
const noop = () => {};

function bridge() {
  return typeof window === 'undefined' ? undefined : window[BRIDGE_GLOBAL];
}

/** True when the page runs inside the desktop host (its bridge global is present). */
export function isHostBridgeAvailable() {
  return Boolean(bridge());
}

function invokeOperation(b) {
  if (typeof b?.core?.invoke === 'function') return b.core.invoke.bind(b.core);
  if (typeof b?.invoke === 'function') return b.invoke.bind(b);
  return null;
}

function listenOperation(b) {
  if (typeof b?.event?.listen === 'function') return b.event.listen.bind(b.event);
  if (typeof b?.listen === 'function') return b.listen.bind(b);
  return null;
}

/** Calls a host command; rejects when the bridge offers no way to call it. */
export async function invokeHost(command, args = {}) {
  const invoke = invokeOperation(bridge());
  if (!invoke) throw new Error(`Comando del host "${command}" no disponible`);
  return invoke(command, args);
}

const app = {
  ...webImpl.app,
  async getInfo() {
    try {
      return await invokeHost(HostCommand.getAppInfo);
    } catch (err) {
      console.warn('[Platform.app] get_app_info falló:', err);
      return { name: 'Zephyrnest', version: '?', platform: 'desktop' };
    }
  },
  async exit() {
    try {
      await invokeHost(HostCommand.exitApp);
    } catch {
      // The process is ending or the host refused: nothing left to do.
    }
  },
};

const device = {
  ...webImpl.device,
  async getInfo() {
    try {
      return { ...(await invokeHost(HostCommand.getDeviceInfo)), platform: 'desktop' };
    } catch (err) {
      console.warn('[Platform.device] get_device_info falló:', err);
      return { platform: 'desktop', os: 'unknown' };
    }
  },
};

async function copyThroughHost(text) {
  const b = bridge();
  if (typeof b?.clipboard?.writeText === 'function') {
    await b.clipboard.writeText(text);
    return true;
  }
  if (invokeOperation(b)) {
    await invokeHost(HostCommand.clipboardWriteText, { text });
    return true;
  }
  return false;
}

const share = {
  async share(options = {}) {
    const text = options.url || options.text || '';
    try {
      if (await copyThroughHost(text)) return { shared: true, method: 'clipboard' };
    } catch (err) {
      console.warn('[Platform.share] El portapapeles del host falló, usando el del navegador:', err);
    }
    return webImpl.share.share(options);
  },
};

const gameDetector = {
  isSupported: true,
  async getCurrentGame() {
    try {
      return (await invokeHost(HostCommand.getCurrentGame)) ?? null;
    } catch (err) {
      console.warn('[Platform.gameDetector] get_current_game falló:', err);
      return null;
    }
  },
  async start() {
    try {
      return await invokeHost(HostCommand.startGameDetector);
    } catch (err) {
      console.warn('[Platform.gameDetector] start_game_detector falló:', err);
      return { started: false };
    }
  },
  async stop() {
    try {
      await invokeHost(HostCommand.stopGameDetector);
    } catch {
      // Stopping a detector that cannot be reached leaves nothing running.
    }
  },
  onChange(handler) {
    const listen = listenOperation(bridge());
    if (!listen) return noop;
    const subscription = Promise.resolve()
      .then(() => listen('foreground-changed', (event) => handler(event?.payload)))
      .catch((err) => {
        console.warn('[Platform.gameDetector] No se pudo escuchar foreground-changed:', err);
        return noop;
      });
    // Unsubscribing before the subscription is in place waits for it, so nothing leaks.
    return () => {
      subscription.then((unlisten) => (typeof unlisten === 'function' ? unlisten() : undefined));
    };
  },
  async getAppIcon(exePath) {
    if (!exePath) return null;
    try {
      return (await invokeHost(HostCommand.getAppIcon, { exePath })) ?? null;
    } catch (err) {
      console.warn('[Platform.gameDetector] get_app_icon falló:', err);
      return null;
    }
  },
};

export const desktopImpl = { ...webImpl, app, device, share, gameDetector };

console.log(
  isHostBridgeAvailable()
    ? '🖥️ [Platform/Desktop] Puente del host disponible'
    : '🖥️ [Platform/Desktop] Puente del host no disponible',
);
