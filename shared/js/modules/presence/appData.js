// Application data for presence: catalogue lookup, registration of unknown applications with
// their local icon, and a per-document cache (one lookup per id at a time, never retried).
import { apiFetch } from '../api.js';
import { getFullImageUrl } from '../utils.js';
import { Platform } from '../../platform/index.js';

const PNG_DATA_PREFIX = 'data:image/png;base64,';
const cache = new Map(); // id → entry or the promise of the lookup in flight

/** The id used for an application: the executable name in lower case on the desktop. */
export function normalizeAppId(id, platform = Platform.name) {
  const text = String(id ?? '').trim();
  return platform === 'desktop' ? text.toLowerCase() : text;
}

async function localIcon(exePath, platform) {
  if (platform.name !== 'desktop' || !exePath) return null;
  const base64 = await platform.gameDetector.getAppIcon(exePath);
  return typeof base64 === 'string' && base64 ? PNG_DATA_PREFIX + base64 : null;
}

async function lookUp(id, { hintName, exePath } = {}, platform) {
  const icon = await localIcon(exePath, platform);
  const localName = typeof hintName === 'string' && hintName.trim() ? hintName.trim() : null;
  let remote = { name: null, icon: null, isGame: null };
  try {
    const res = await apiFetch(`/api/apps/${encodeURIComponent(id)}`);
    if (res?.found && res.app) {
      remote = { name: res.app.app_name || null, icon: res.app.icon_url || null, isGame: res.app.is_game ?? null };
    } else if (icon) {
      try {
        const reg = await apiFetch('/api/apps/auto-register', {
          method: 'POST',
          body: JSON.stringify({ packageName: id, appName: localName || id, iconBase64: icon.slice(PNG_DATA_PREFIX.length) }),
        });
        if (reg?.success && reg.data) {
          remote = { name: reg.data.app_name || null, icon: reg.data.icon_url || null, isGame: reg.data.is_game ?? null };
        }
      } catch (err) {
        console.warn(`[appData] auto-register falló para ${id}:`, err?.message || err);
      }
    } else {
      console.log(`[appData] ${id} no está en DB y no tenemos icono local.`);
    }
  } catch (err) {
    console.warn(`[appData] Error consultando ${id}:`, err?.message || err);
  }
  return {
    name: localName || remote.name || id,
    icon: icon || (remote.icon ? getFullImageUrl(remote.icon) : null),
    is_game: remote.isGame ?? null,
  };
}

/** {name, icon, is_game} of application `id`; the first lookup of an id decides it for the page. */
export async function getAppData(id, options = {}, platform = Platform) {
  if (cache.has(id)) return cache.get(id);
  const pending = lookUp(id, options, platform).then((entry) => {
    cache.set(id, entry);
    return entry;
  });
  cache.set(id, pending);
  return pending;
}

export function invalidateAppData(id) {
  cache.delete(id);
}

export function clearAppDataCache() {
  cache.clear();
}
