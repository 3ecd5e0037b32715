// Sign-in page: the sign-in form, the password-reset modal, the Google button, the language
// button and the globe.
import { apiFetch } from '../api.js';
import { t } from '../i18n/engine.js';
import { initLanguageButton } from '../i18n/languagePicker.js';
import { showMessage, clearMessage } from '../ui/formMessage.js';
import { openModal, closeModal } from '../ui/modal.js';
import { mountGlobe } from '../ui/globe.js';
import { startSession, failureText } from '../auth/session.js';
import { bindPasswordFeedback } from '../auth/passwordFeedback.js';
import { passwordRuleHolds } from '../auth/passwordRule.js';
import { signInWithGoogle } from '../auth/googleSignIn.js';

const RESET_CLOSE_DELAY_MS = 1500;
const $ = (id) => document.getElementById(id);
const postJson = (endpoint, body) => apiFetch(endpoint, { method: 'POST', body: JSON.stringify(body) });

function initLoginForm() {
  const form = $('login-form');
  const message = $('login-message');
  const submit = $('login-submit');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    if (!form.reportValidity()) return;
    submit.disabled = true;
    showMessage(message, t('processing'));
    try {
      const answer = await postJson('/api/auth/login', { email: $('login-email').value.trim(), password: $('login-password').value });
      if (startSession(answer, 'home.html', message)) return;
      showMessage(message, failureText({ message: answer?.message }), 'error');
    } catch (err) {
      if (!err?.isRedirecting) showMessage(message, failureText(err), 'error');
    }
    submit.disabled = false;
  });
}

function initResetModal() {
  const modal = $('reset-modal');
  const message = $('reset-message');
  const fields = { email: $('reset-email'), code: $('reset-code'), password: $('reset-password'), repeat: $('reset-repeat') };
  const submit = $('reset-submit');
  const redraw = bindPasswordFeedback({
    password: fields.password,
    repeat: fields.repeat,
    bar: $('reset-strength-bar'),
    help: $('reset-strength-text'),
    match: $('reset-match-text'),
    onChange: (holds) => { submit.disabled = !holds; },
  });

  const showStep = (step) => {
    $('reset-step-email').hidden = step !== 'email';
    $('reset-step-code').hidden = step !== 'code';
  };
  $('open-reset').addEventListener('click', () => {
    Object.values(fields).forEach((input) => { input.value = ''; });
    fields.email.value = $('login-email').value.trim();
    redraw();
    clearMessage(message);
    showStep('email');
    openModal(modal, { focus: fields.email });
  });
  $('reset-cancel').addEventListener('click', () => closeModal(modal));

  $('reset-send').addEventListener('click', async () => {
    const email = fields.email.value.trim();
    if (!email) return showMessage(message, t('reset_enter_email'), 'error');
    showMessage(message, t('sending_code'));
    try {
      await postJson('/api/auth/forgot-password', { email });
      showMessage(message, t('reset_code_sent'), 'success');
      showStep('code');
      fields.code.focus();
    } catch (err) {
      if (!err?.isRedirecting) showMessage(message, t('error_with_message', { message: err.message }), 'error');
    }
  });

  $('reset-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    if ($('reset-step-code').hidden) return $('reset-send').click();
    if (!passwordRuleHolds(fields.password.value, fields.repeat.value)) {
      return showMessage(message, t('reset_check_rule'), 'error');
    }
    submit.disabled = true;
    try {
      const answer = await postJson('/api/auth/reset-password', {
        email: fields.email.value.trim(),
        code: fields.code.value.trim(),
        newPassword: fields.password.value,
      });
      if (!answer?.success) throw new Error(answer?.message || t('unknown_error'));
      showMessage(message, t('reset_done'), 'success');
      setTimeout(() => closeModal(modal), RESET_CLOSE_DELAY_MS);
    } catch (err) {
      if (!err?.isRedirecting) showMessage(message, t('error_with_message', { message: err.message }), 'error');
      submit.disabled = false;
    }
  });
}

/** Starts the sign-in page (the shell calls it when no session is stored). */
export async function initIndexPage() {
  initLoginForm();
  initResetModal();
  $('google-button').addEventListener('click', () => signInWithGoogle($('login-message')));
  initLanguageButton($('lang-button'), $('lang-button-label'));
  mountGlobe($('globe-container'));
}
