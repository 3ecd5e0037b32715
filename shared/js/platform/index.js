// The platform facade: the one object through which page code reaches native capabilities.
// Detection runs once per page load and binds every group to one implementation.
import { webImpl } from './web.js';
import { desktopImpl, BRIDGE_GLOBAL } from './desktop.js';
import { mobileImpl } from './mobile.js';

export const GROUPS = [
  'app', 'device', 'storage', 'notifications', 'share', 'files', 'camera', 'microphone', 'toast',
  'statusBar', 'gameDetector', 'voiceRecorder', 'auth', 'ads', 'screenCapture', 'overlay', 'calls',
  'videoPlayer',
];

const IMPLEMENTATIONS = { web: webImpl, desktop: desktopImpl, mobile: mobileImpl };

function runsInNativeMobileShell(win) {
  try {
    return Boolean(win.Capacitor?.isNativePlatform?.());
  } catch {
    return false;
  }
}

/** The platform key for `win`: "desktop", "mobile" or "web". */
export function detectPlatform(win = typeof window === 'undefined' ? undefined : window) {
  if (!win) return 'web';
  if (win[BRIDGE_GLOBAL]) return 'desktop';
  if (runsInNativeMobileShell(win)) return 'mobile';
  if (win.Android && typeof win.Android.getAuthToken === 'function') return 'mobile';
  return 'web';
}

/** Builds the facade object for a platform key; unknown keys get the browser implementation. */
export function createPlatform(name) {
  const impl = IMPLEMENTATIONS[name] || webImpl;
  const platform = {
    name,
    isWeb: name === 'web',
    isAndroid: name === 'mobile',
    isDesktop: name === 'desktop',
    version: '1.0.0',
  };
  for (const group of GROUPS) platform[group] = impl[group];
  return Object.freeze(platform);
}

export const Platform = createPlatform(detectPlatform());
if (typeof window !== 'undefined') window.Platform = Platform;
console.log('🌍 [Platform] Detectada: ' + Platform.name);

export default Platform;
