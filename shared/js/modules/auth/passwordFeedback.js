// Live feedback for a password and its repetition: the strength bar, the help line and the
// match line, updated on every keystroke of either field.
import { t } from '../i18n/engine.js';
import { missingRequirements, passwordRuleHolds } from './passwordRule.js';

const MISSING_KEYS = {
  length: 'missing_length',
  letter: 'missing_letter',
  digit: 'missing_digit',
  symbol: 'missing_symbol',
};

/** The state of the meter for a password: {level, text, tone}. */
export function describePassword(password) {
  if (!password) return { level: 'empty', text: t('password_help'), tone: 'muted' };
  const missing = missingRequirements(password);
  if (missing.length === 0) return { level: 'strong', text: t('password_strong'), tone: 'success' };
  const items = missing.map((m) => t(MISSING_KEYS[m])).join(', ');
  return { level: 'weak', text: `${t('password_missing_prefix')} ${items}`, tone: 'warning' };
}

/** The match line for a repetition: null (hidden) when empty. */
export function describeMatch(password, repeat) {
  if (!repeat) return null;
  return repeat === password
    ? { text: t('passwords_match'), tone: 'success' }
    : { text: t('passwords_mismatch'), tone: 'error' };
}

/**
 * Wires the meter to the two fields. `onChange(ruleHolds)` runs after every update.
 * Answers a function that re-draws the meter (e.g. after the fields were cleared).
 */
export function bindPasswordFeedback({ password, repeat, bar, help, match, onChange = () => {} }) {
  const update = () => {
    const state = describePassword(password.value);
    bar.dataset.level = state.level;
    help.textContent = state.text;
    help.dataset.tone = state.tone;
    const matchState = describeMatch(password.value, repeat.value);
    match.hidden = !matchState;
    match.textContent = matchState?.text ?? '';
    if (matchState) match.dataset.tone = matchState.tone;
    onChange(passwordRuleHolds(password.value, repeat.value));
  };
  password.addEventListener('input', update);
  repeat.addEventListener('input', update);
  return update;
}
