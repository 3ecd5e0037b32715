// Turns the host's foreground reports into the current application.
import { Platform } from '../../platform/index.js';
import { setCurrentApp } from './currentApp.js';

let running = false;
let unsubscribe = null;

/** The name shown for a window title: the part after the last " - ", or the executable name. */
export function hintNameFromTitle(title, exeName) {
  const text = String(title ?? '').trim();
  if (!text) return exeName || '';
  const parts = text.split(' - ').map((p) => p.trim()).filter(Boolean);
  return parts.length >= 2 ? parts.at(-1) : text;
}

export async function startDetector(platform = Platform) {
  if (platform.name !== 'desktop') {
    console.warn('[desktopDetector] Solo disponible en escritorio');
    return false;
  }
  if (running) return true;
  try {
    await platform.gameDetector.start();
  } catch (err) {
    console.error('[desktopDetector] No se pudo arrancar:', err);
    return false;
  }
  unsubscribe = platform.gameDetector.onChange((info) => {
    if (!info || !info.exe_name) {
      setCurrentApp(null);
      return;
    }
    console.log(`[desktopDetector] 🎮 ${info.exe_name} — "${info.window_title ?? ''}"`);
    setCurrentApp(info.exe_name, { hintName: hintNameFromTitle(info.window_title, info.exe_name), exePath: info.exe_path });
  });
  running = true;
  console.log('[desktopDetector] ✅ Detector arrancado');
  return true;
}

export async function stopDetector(platform = Platform) {
  unsubscribe?.();
  unsubscribe = null;
  await Promise.resolve(platform.gameDetector.stop()).catch(() => {});
  running = false;
}

export function isDetectorRunning() {
  return running;
}
