// Shared set-up of the chat tests: the real translation files in the engine's dictionary and a
// language choice, without a page.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dict } from '../../shared/js/modules/i18n/engine.js';
import { memoryStorage } from './helpers/doubles.mjs';

const I18N = fileURLToPath(new URL('../../shared/js/modules/i18n/', import.meta.url));

export function readTexts(lang, ns) {
  return JSON.parse(readFileSync(`${I18N}${lang}/${ns}.json`, 'utf8'));
}

/** Puts the "common" and "chat" texts of `lang` in the dictionary and makes `lang` current. */
export function useLanguage(lang) {
  for (const key of Object.keys(dict)) delete dict[key];
  Object.assign(dict, readTexts(lang, 'common'), readTexts(lang, 'chat'));
  const storage = globalThis.localStorage ?? memoryStorage();
  if (!globalThis.localStorage) Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
  globalThis.localStorage.setItem('app-lang', lang);
}
