// Registration page: step 1 (details, live password validation, terms), step 2 (mailed code).
import { apiFetch, API_BASE_URL } from '../api.js';
import { t, getCurrentLanguage } from '../i18n/engine.js';
import { initLanguageButton } from '../i18n/languagePicker.js';
import { showMessage, clearMessage } from '../ui/formMessage.js';
import { mountGlobe } from '../ui/globe.js';
import { startSession, failureText } from '../auth/session.js';
import { bindPasswordFeedback } from '../auth/passwordFeedback.js';
import { passwordRuleHolds } from '../auth/passwordRule.js';
import { signInWithGoogle } from '../auth/googleSignIn.js';

const $ = (id) => document.getElementById(id);
const postJson = (endpoint, body) => apiFetch(endpoint, { method: 'POST', body: JSON.stringify(body) });

/** Addresses of the terms and the privacy policy for a language. */
export function legalLinks(lang, base = API_BASE_URL) {
  const [terms, privacy] = lang === 'es' ? ['terminos-es.html', 'privacidad-es.html'] : ['terms-en.html', 'privacy-en.html'];
  return { terms: `${base}/legal/${terms}`, privacy: `${base}/legal/${privacy}` };
}

function fieldValues() {
  return {
    email: $('register-email').value.trim(),
    username: $('register-username').value.trim(),
    password: $('register-password').value,
    repeat: $('register-repeat').value,
    code: $('register-code').value.trim(),
  };
}

function showStep(step) {
  $('register-step-1').hidden = step !== 1;
  $('register-step-2').hidden = step !== 2;
  $('google-section').hidden = step !== 1;
}

function initStepOne(message) {
  const sendCode = $('send-code');
  const terms = $('register-terms');
  const refreshButton = () => {
    const { password, repeat } = fieldValues();
    sendCode.disabled = !(passwordRuleHolds(password, repeat) && terms.checked);
  };
  bindPasswordFeedback({
    password: $('register-password'),
    repeat: $('register-repeat'),
    bar: $('register-strength-bar'),
    help: $('register-strength-text'),
    match: $('register-match-text'),
    onChange: refreshButton,
  });
  terms.addEventListener('change', refreshButton);

  sendCode.addEventListener('click', async () => {
    const { email } = fieldValues();
    if (!email) return showMessage(message, t('enter_email'), 'error');
    sendCode.disabled = true;
    showMessage(message, t('sending_code'));
    try {
      const answer = await postJson('/api/auth/send-verification', { email });
      if (!answer?.success) throw new Error(answer?.message || '');
      $('code-email').textContent = email;
      showStep(2);
      showMessage(message, t('register_code_sent'), 'success');
      $('register-code').focus();
    } catch (err) {
      if (!err?.isRedirecting) {
        showMessage(message, err?.message ? t('error_with_message', { message: err.message }) : t('send_code_failed'), 'error');
      }
    }
    refreshButton();
  });
}

function initStepTwo(message) {
  const form = $('register-form');
  const submit = $('register-submit');
  $('register-back').addEventListener('click', () => {
    showStep(1);
    clearMessage(message);
  });
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    if ($('register-step-2').hidden) {
      if (!$('send-code').disabled) $('send-code').click();
      return;
    }
    const { email, username, password, repeat, code } = fieldValues();
    if (password !== repeat) return showMessage(message, t('passwords_differ'), 'error');
    if (!code) return showMessage(message, t('enter_code'), 'error');
    submit.disabled = true;
    showMessage(message, t('processing'));
    try {
      const answer = await postJson('/api/auth/register', {
        email, password, code, username, acceptedTermsAt: new Date().toISOString(),
      });
      if (startSession(answer, 'profile.html', message)) return;
      showMessage(message, failureText({ message: answer?.message }), 'error');
    } catch (err) {
      if (!err?.isRedirecting) showMessage(message, failureText(err), 'error');
    }
    submit.disabled = false;
  });
}

function initGoogle(message) {
  $('google-button').addEventListener('click', () => {
    if (!$('register-terms').checked) return showMessage(message, t('terms_required'), 'error');
    return signInWithGoogle(message);
  });
}

/** Starts the registration page (the shell calls it when no session is stored). */
export async function initRegisterPage() {
  const message = $('register-message');
  const links = legalLinks(getCurrentLanguage());
  $('terms-link').href = links.terms;
  $('privacy-link').href = links.privacy;
  initStepOne(message);
  initStepTwo(message);
  initGoogle(message);
  initLanguageButton($('lang-button'), $('lang-button-label'));
  mountGlobe($('globe-container'));
}
