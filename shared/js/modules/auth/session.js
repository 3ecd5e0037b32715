// Starting a session from a sign-in answer.
import { t } from '../i18n/engine.js';
import { showMessage } from '../ui/formMessage.js';

const TOKEN_KEY = 'authToken';
export const REDIRECT_DELAY_MS = 500;

/**
 * Stores the answer's token and leaves for `destination` after a short pause. Only an answer
 * with both `success` and `token` starts a session; answers true when it did.
 */
export function startSession(answer, destination, messageEl, successText = t('login_success')) {
  if (!answer?.success || !answer.token) return false;
  showMessage(messageEl, successText, 'success');
  localStorage.setItem(TOKEN_KEY, answer.token);
  setTimeout(() => location.assign(destination), REDIRECT_DELAY_MS);
  return true;
}

/** The text of a failed request for the message line ("❌ Error: {message}"). */
export function failureText(error, key = 'login_error') {
  return t(key, { message: error?.message || t('unknown_error') });
}
