// Home page of this build: greets the signed-in user and offers to sign out.
import { getCurrentUser } from '../state.js';
import { t } from '../i18n/engine.js';

const $ = (id) => document.getElementById(id);

export function initHomePage() {
  const user = getCurrentUser();
  $('home-greeting').textContent = t('home_greeting', { name: user?.username ?? '' });
  $('logout-button').addEventListener('click', () => {
    if (!confirm(t('logout_confirm'))) return;
    localStorage.removeItem('authToken');
    localStorage.removeItem('app_last_visited_path');
    location.href = 'index.html';
  });
}
