// App history page: the applications the backend recorded from this user's presence reports.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import { getFullImageUrl, delay } from '../utils.js';

const DEFAULT_ICON = './assets/img/default-avatar.png';
// A report sent as the page opened reaches the backend's history before it is read.
export const HISTORY_SETTLE_MS = 1000;

const STATUS = {
  true: ['status-game', 'categorizeapps_status_game'],
  false: ['status-not-game', 'categorizeapps_status_not_game'],
};

function message(text, isError = false) {
  return el('li', { className: `apps-message${isError ? ' is-error' : ''}` }, text);
}

export function renderAppRow(app) {
  const [cls, key] = STATUS[String(app.is_game)] || ['status-pending', 'categorizeapps_status_pending'];
  const icon = el('img', { className: 'app-icon', alt: '', src: getFullImageUrl(app.icon_url) || DEFAULT_ICON });
  icon.addEventListener('error', () => { icon.src = DEFAULT_ICON; }, { once: true });
  return el('li', { className: 'app-row', dataset: { package: app.package_name ?? '' } },
    icon, el('strong', { className: 'app-name' }, app.app_name || app.package_name || ''),
    el('span', { className: `app-status ${cls}` }, t(key)));
}

export async function initCategorizeAppsPage({ wait = delay } = {}) {
  document.body.classList.remove('is-booting');
  const list = document.getElementById('apps-list');
  if (!list) return;
  list.replaceChildren(message(t('categorizeapps_syncing')));
  await wait(HISTORY_SETTLE_MS);
  try {
    const res = await apiFetch('/api/apps/history');
    console.log('Datos recibidos de la API /history:', JSON.stringify(res, null, 2));
    if (!res?.success) {
      list.replaceChildren(message(res?.message || '', true));
      return;
    }
    const apps = Array.isArray(res.apps) ? res.apps : [];
    list.replaceChildren(...(apps.length ? apps.map(renderAppRow) : [message(t('categorizeapps_empty'))]));
  } catch (err) {
    list.replaceChildren(message(err?.message || String(err), true));
  }
}
