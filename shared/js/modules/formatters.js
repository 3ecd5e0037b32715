// Time and size formatters shared by the pages (chat, chat list, friends sidebar, notifications). Texts come from the
// "common" namespace; dates use the interface locale ("en-US" for English, "es-ES" otherwise)
// except message times, which follow the system's language.
import { t, getFormatLocale } from './i18n/engine.js';

const DAY_MS = 86_400_000;
const UNITS = ['B', 'KB', 'MB', 'GB'];

// Formatter objects are costly to build and a list formats every bubble: one per locale and options.
const formatCache = new Map();
function formatter(locale, options) {
  const key = `${locale || ''}|${JSON.stringify(options)}`;
  let f = formatCache.get(key);
  if (!f) {
    try {
      f = new Intl.DateTimeFormat(locale || undefined, options);
    } catch {
      f = new Intl.DateTimeFormat(undefined, options);
    }
    formatCache.set(key, f);
  }
  return f;
}

/** A Date from a Date, an ISO text or milliseconds; null when it is not a valid time. */
export function toDate(value) {
  if (value === null || value === undefined || value === '') return null;
  const date = value instanceof Date ? new Date(value.getTime()) : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function startOfDay(date) {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** Calendar days from `date` to `now` (0 today, 1 yesterday; negative in the future). */
export function calendarDaysBetween(date, now = new Date()) {
  return Math.round((startOfDay(now) - startOfDay(date)) / DAY_MS);
}

/** 1536 → "1.5 KB", 1048576 → "1 MB"; 0 or not a number → "0.0 MB". */
export function formatBytes(bytes) {
  const n = Number(bytes);
  if (!n || !Number.isFinite(n) || n < 0) return '0.0 MB';
  let unit = 0;
  let value = n;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const rounded = (Math.round(value * 10) / 10).toFixed(1).replace(/\.0$/, '');
  return `${rounded} ${UNITS[unit]}`;
}

/** Hour and two-digit minute in the system's language; empty without a date. */
export function formatMessageTime(value, lang = globalThis.navigator?.language) {
  const date = toDate(value);
  if (!date) return '';
  return formatter(lang, { hour: 'numeric', minute: '2-digit' }).format(date);
}

/** "Hoy", "Ayer", the weekday within the week, otherwise day and month. */
export function formatDateSeparator(value, now = new Date()) {
  const date = toDate(value);
  if (!date) return '';
  const days = calendarDaysBetween(date, now);
  if (days === 0) return t('date_today');
  if (days === 1) return t('date_yesterday');
  const locale = getFormatLocale();
  if (days >= 2 && days <= 6) return formatter(locale, { weekday: 'long' }).format(date);
  return formatter(locale, { day: 'numeric', month: 'long' }).format(date);
}

function clockTime(date, locale) {
  return formatter(locale, { hour: '2-digit', minute: '2-digit', hour12: true }).format(date).toLowerCase();
}

/** The last-seen line of an offline user. */
export function formatLastSeen(value, now = new Date()) {
  const date = toDate(value);
  if (!date) return t('last_seen_offline');
  const elapsed = now.getTime() - date.getTime();
  if (elapsed < 60_000) return t('last_seen_recently');
  if (elapsed < 3_600_000) return t('last_seen_minutes', { value: Math.floor(elapsed / 60_000) });
  const locale = getFormatLocale();
  const days = calendarDaysBetween(date, now);
  if (days === 0) return t('last_seen_today', { value: clockTime(date, locale) });
  if (days === 1) return t('last_seen_yesterday', { value: clockTime(date, locale) });
  return formatter(locale, {}).format(date);
}

/** "Hace 5s", "Hace 3m", "Hace 2h", otherwise short month and day. */
export function formatTimeAgo(value, now = new Date()) {
  const date = toDate(value);
  if (!date) return '';
  const seconds = Math.max(0, Math.floor((now.getTime() - date.getTime()) / 1000));
  if (seconds < 60) return t('time_ago_seconds', { value: seconds });
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return t('time_ago_minutes', { value: minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t('time_ago_hours', { value: hours });
  return formatter(getFormatLocale(), { month: 'short', day: 'numeric' }).format(date);
}
