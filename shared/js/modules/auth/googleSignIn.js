// The Google button. Only the mobile shell has a Google sign-in facility; elsewhere the button
// explains that the function is not available.
import { Platform } from '../../platform/index.js';
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { showMessage, clearMessage } from '../ui/formMessage.js';
import { startSession } from './session.js';

function isCancellation(err) {
  return /cancel/i.test(String(err?.message || err || ''));
}

/** Runs the Google sign-in flow, reporting in `messageEl`. */
export async function signInWithGoogle(messageEl, platform = Platform) {
  if (!platform.isAndroid) {
    showMessage(messageEl, t('google_unavailable'), 'error');
    return;
  }
  try {
    showMessage(messageEl, t('google_starting'));
    const identity = await platform.auth.signInWithGoogle();
    const idToken = identity?.idToken || identity?.token;
    if (!idToken) {
      showMessage(messageEl, t('google_no_token'), 'error');
      return;
    }
    showMessage(messageEl, t('google_verifying'));
    const answer = await apiFetch('/api/auth/google', { method: 'POST', body: JSON.stringify({ token: idToken }) });
    if (!startSession(answer, 'home.html', messageEl, t('google_success', { message: answer?.message || '' }))) {
      showMessage(messageEl, t('google_failed'), 'error');
    }
  } catch (err) {
    if (err?.isRedirecting) return;
    if (isCancellation(err)) clearMessage(messageEl);
    else showMessage(messageEl, t('google_failed'), 'error');
  }
}
