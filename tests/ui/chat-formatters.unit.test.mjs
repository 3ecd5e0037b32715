// Time and size formatters in Spanish and English, at fixed local times.
process.env.TZ = 'UTC';
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage } from './chat-support.mjs';
import {
  formatBytes, formatMessageTime, formatDateSeparator, formatLastSeen, formatTimeAgo,
} from '../../shared/js/modules/formatters.js';

// Wednesday 4 June 2025, 15:30 local time.
const NOW = new Date(2025, 5, 4, 15, 30, 0);
const ago = (ms) => new Date(NOW.getTime() - ms);
const at = (day, hour, minute = 0) => new Date(2025, 5, day, hour, minute);
const MIN = 60_000;
const HOUR = 60 * MIN;

describe('formatBytes', () => {
  const cases = [[0, '0.0 MB'], ['x', '0.0 MB'], [null, '0.0 MB'], [512, '512 B'], [1536, '1.5 KB'], [1048576, '1 MB'],
    [15 * 1024 * 1024, '15 MB'], [1.25 * 1024 ** 3, '1.3 GB'], [5 * 1024 ** 4, '5120 GB']];
  for (const [bytes, text] of cases) test(`${bytes} → ${text}`, () => assert.equal(formatBytes(bytes), text));
});

const languages = {
  es: {
    separator: [[at(4, 9), 'Hoy'], [at(3, 23, 59), 'Ayer'], [at(2, 8), 'lunes'],
      [new Date(2025, 4, 29, 8), 'jueves'], [new Date(2025, 4, 28, 8), '28 de mayo'], [new Date(2024, 11, 31), '31 de diciembre']],
    lastSeen: [[null, 'Desconectado'], [ago(30_000), 'Recientemente'], [ago(5 * MIN), 'hace 5 min'], [ago(59 * MIN), 'hace 59 min'],
      [at(4, 9, 5), 'hoy a las 09:05 a. m.'], [at(3, 21, 0), 'ayer a las 09:00 p. m.'], [at(1, 10), '1/6/2025']],
    timeAgo: [[ago(5_000), 'Hace 5s'], [ago(3 * MIN), 'Hace 3m'], [ago(2 * HOUR), 'Hace 2h'], [ago(30 * HOUR), '3 jun']],
  },
  en: {
    separator: [[at(4, 9), 'Today'], [at(3, 8), 'Yesterday'], [at(2, 8), 'Monday'], [new Date(2025, 4, 28, 8), 'May 28']],
    lastSeen: [[null, 'Offline'], [ago(10_000), 'Recently'], [ago(12 * MIN), '12 min ago'],
      [at(4, 9, 5), 'today at 09:05 am'], [at(3, 21, 0), 'yesterday at 09:00 pm'], [at(1, 10), '6/1/2025']],
    timeAgo: [[ago(59_000), '59s ago'], [ago(59 * MIN), '59m ago'], [ago(23 * HOUR), '23h ago'], [ago(30 * HOUR), 'Jun 3']],
  },
};

for (const [lang, table] of Object.entries(languages)) {
  describe(`dates in ${lang}`, () => {
    for (const [name, fn] of [['separator', formatDateSeparator], ['lastSeen', formatLastSeen], ['timeAgo', formatTimeAgo]]) {
      test(name, () => {
        useLanguage(lang);
        for (const [date, text] of table[name]) assert.equal(fn(date, NOW), text, `${name}(${date?.toISOString?.() ?? date})`);
      });
    }
  });
}

test('a future date is not "today" or "yesterday" and a far past date keeps its year out', () => {
  useLanguage('es');
  assert.equal(formatDateSeparator(at(5, 9), NOW), '5 de junio');
  assert.equal(formatLastSeen(new Date(NOW.getTime() + 5 * MIN), NOW), 'Recientemente');
});

test('message times: hour and two-digit minute in the given language, empty without a date', () => {
  assert.equal(formatMessageTime('2025-06-04T15:05:00Z', 'es-ES'), '15:05');
  assert.equal(formatMessageTime('2025-06-04T15:05:00Z', 'en-US'), '3:05 PM');
  assert.equal(formatMessageTime(null, 'es-ES'), '');
  assert.equal(formatMessageTime('no es una fecha', 'es-ES'), '');
});
