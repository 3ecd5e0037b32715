// The list of interface languages and the first-language choice.

const LANG_KEY = 'app-lang';
const LIST_URL = './js/modules/i18n/languages.json';

/** Used when the language list cannot be loaded. */
export const FALLBACK_LANGUAGES = Object.freeze({
  languages: ['es', 'en'],
  nativeNames: { es: 'Spanish', en: 'English' },
});

let listPromise = null;

/** The language list {languages, nativeNames}, or null when it cannot be loaded. Fetched once. */
export function loadLanguageList() {
  if (!listPromise) {
    listPromise = fetch(LIST_URL)
      .then((res) => (res.ok ? res.json() : null))
      .then((data) => (data && Array.isArray(data.languages) ? data : null))
      .catch((err) => {
        console.warn('[i18n] No se pudo cargar la lista de idiomas:', err?.message || err);
        return null;
      });
  }
  return listPromise;
}

/** The language to store on first use: the primary subtag of `systemLanguage` when listed, else "en". */
export function pickFirstLanguage(systemLanguage, languages) {
  const primary = String(systemLanguage || 'es').split('-')[0].toLowerCase() || 'es';
  return Array.isArray(languages) && languages.includes(primary) ? primary : 'en';
}

/**
 * On the first visit (no "app-lang" stored) stores the language chosen from the system language.
 * Answers the current language code.
 */
export async function ensureFirstLanguage(systemLanguage = globalThis.navigator?.language) {
  const stored = globalThis.localStorage.getItem(LANG_KEY);
  if (stored) return stored;
  const list = await loadLanguageList();
  const lang = pickFirstLanguage(systemLanguage, list?.languages);
  globalThis.localStorage.setItem(LANG_KEY, lang);
  return lang;
}
