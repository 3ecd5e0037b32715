// The composer's poll: validation in its fixed order, the end time fixed when the poll is saved,
// and the preview's summary line.
import { t, getFormatLocale } from '../i18n/engine.js';
import { toDate } from '../formatters.js';

export const MIN_POLL_OPTIONS = 2;
export const MAX_POLL_OPTIONS = 6;
export const QUESTION_LIMIT = 150;
export const OPTION_LIMIT = 80;
export const DURATIONS = ['3600', '21600', '86400', '259200', '604800', 'custom', 'none'];
export const DEFAULT_DURATION = '86400';

/**
 * Checks a poll form {question, options: [{text, image}], allowMultiple, audience, duration,
 * customDate}; answers {error} with the first failure, or {poll} with the rows that have text
 * and `expiresAt` fixed now.
 */
export function validatePoll(form, now = Date.now()) {
  const question = String(form.question ?? '').trim();
  if (!question) return { error: t('poll_error_question') };
  const options = (form.options || [])
    .map((o) => ({ text: String(o.text ?? '').trim(), image: o.image || null }))
    .filter((o) => o.text !== '');
  if (options.length < MIN_POLL_OPTIONS) return { error: t('poll_error_min', { min: MIN_POLL_OPTIONS }) };
  if (options.length > MAX_POLL_OPTIONS) return { error: t('poll_error_max', { max: MAX_POLL_OPTIONS }) };
  const seen = new Set();
  for (const o of options) {
    const key = o.text.toLocaleLowerCase();
    if (seen.has(key)) return { error: t('poll_error_repeated') };
    seen.add(key);
  }
  let expiresAt = null;
  if (form.duration === 'custom') {
    const end = toDate(form.customDate);
    if (!form.customDate || !end) return { error: t('poll_error_no_date') };
    if (end.getTime() <= now) return { error: t('poll_error_past_date') };
    expiresAt = end.toISOString();
  } else if (form.duration !== 'none') {
    expiresAt = new Date(now + Number(form.duration || DEFAULT_DURATION) * 1000).toISOString();
  }
  return {
    poll: {
      question, options, allowMultiple: form.allowMultiple === true, audience: form.audience === 'followers' ? 'followers' : 'everyone',
      duration: form.duration, customDate: form.customDate || '', expiresAt,
    },
  };
}

/** The JSON the publish request carries for a saved poll. */
export function pollPayload(poll) {
  return {
    question: poll.question,
    options: poll.options.map((o) => ({ text: o.text, hasImage: Boolean(o.image) })),
    allowMultiple: poll.allowMultiple,
    audience: poll.audience,
    expiresAt: poll.expiresAt,
  };
}

/** "Una opción · Todos pueden votar · Termina en 1 día" and the like. */
export function pollSummary(poll) {
  const parts = [t(poll.allowMultiple ? 'poll_multiple' : 'poll_single'), t(poll.audience === 'followers' ? 'poll_followers_only' : 'poll_everyone_votes')];
  if (!poll.expiresAt) parts.push(t('poll_no_time_limit'));
  else if (poll.duration === 'custom') {
    const end = new Date(poll.expiresAt);
    const date = end.toLocaleDateString(getFormatLocale());
    const time = end.toLocaleTimeString(getFormatLocale(), { hour: '2-digit', minute: '2-digit' });
    parts.push(`${t('poll_until')} ${date} ${time}`);
  } else parts.push(`${t('poll_ends_in')} ${t(`duration_${poll.duration}`)}`);
  return parts.join(' · ');
}
