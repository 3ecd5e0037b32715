// Shared set-up of the chat list tests: the real "common" and "chat_list" texts in the engine's
// dictionary, and a reader of snippet markup (its text, icons and thumbnails).
import { dict } from '../../shared/js/modules/i18n/engine.js';
import { readTexts } from './chat-support.mjs';

export function useListLanguage(lang) {
  for (const key of Object.keys(dict)) delete dict[key];
  Object.assign(dict, readTexts(lang, 'common'), readTexts(lang, 'chat_list'));
  globalThis.localStorage?.setItem('app-lang', lang);
}

/** What a snippet's markup shows: {text, icons, thumbs, emojis, reactor, quote}. */
export function readSnippet(html) {
  const box = document.createElement('div');
  box.innerHTML = html;
  return {
    text: box.textContent,
    icons: [...box.querySelectorAll('.snippet-icon')].map((i) => [...i.classList].find((c) => c.startsWith('icon-'))),
    thumbs: [...box.querySelectorAll('img.snippet-thumb')].map((i) => `${i.getAttribute('src')}@${i.getAttribute('width')}`),
    emojis: [...box.querySelectorAll('.inline-emoji')].map((e) => `${e.tagName.toLowerCase()}:${e.dataset.file}@${e.style.width}`),
    reactor: box.querySelector('.snippet-reactor')?.textContent ?? null,
    quote: box.querySelector('.snippet-quote')?.textContent ?? null,
    elements: [...box.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()),
  };
}
