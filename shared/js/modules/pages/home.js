// Home page: greets the signed-in user. The feed is not part of this build: the page shows its
// empty state.
import { getCurrentUser } from '../state.js';
import { t } from '../i18n/engine.js';

export function initHomePage() {
  const user = getCurrentUser();
  const greeting = document.getElementById('home-greeting');
  if (greeting) greeting.textContent = t('home_greeting', { name: user?.username ?? '' });
}
