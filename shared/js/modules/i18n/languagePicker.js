// The language button and its picker dialog. Choosing another language stores it and reloads
// the page; choosing the current one just closes the dialog.
import { dict, t, getCurrentLanguage } from './engine.js';
import { loadLanguageList, FALLBACK_LANGUAGES } from './languages.js';
import { openModal, closeModal } from '../ui/modal.js';

const SEARCH_FOCUS_DELAY_MS = 200;

async function languageList() {
  return (await loadLanguageList()) || FALLBACK_LANGUAGES;
}

function translatedName(code) {
  return dict[`language_${code}`] || code;
}

/** The entries matching `query` (name, translated name or code, case-insensitive). */
export function filterLanguages(list, query) {
  const q = String(query || '').trim().toLowerCase();
  return list.languages
    .map((code) => ({ code, name: list.nativeNames?.[code] || code, translated: translatedName(code) }))
    .filter((e) => !q || [e.name, e.translated, e.code].some((s) => s.toLowerCase().includes(q)));
}

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function buildDialog() {
  const backdrop = el('div', 'modal-backdrop');
  backdrop.id = 'language-picker';
  backdrop.hidden = true;
  const dialog = el('div', 'modal lang-picker');
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  const title = el('h2', 'modal-title', t('language_picker_title'));
  title.id = 'language-picker-title';
  dialog.setAttribute('aria-labelledby', title.id);
  const search = el('input', 'input');
  search.type = 'search';
  search.id = 'language-search';
  search.placeholder = t('language_search_placeholder');
  search.autocomplete = 'off';
  const list = el('ul', 'lang-list');
  list.id = 'language-list';
  list.setAttribute('role', 'listbox');
  const cancel = el('button', 'btn btn-ghost btn-block', t('language_cancel'));
  cancel.type = 'button';
  dialog.append(title, search, list, cancel);
  backdrop.append(dialog);
  return { backdrop, search, list, cancel };
}

function renderOptions(listEl, entries, current) {
  const items = entries.map(({ code, name, translated }) => {
    const li = el('li');
    const button = el('button', `lang-option${code === current ? ' active' : ''}`);
    button.type = 'button';
    button.dataset.code = code;
    button.setAttribute('role', 'option');
    button.setAttribute('aria-selected', String(code === current));
    const names = el('span');
    names.append(el('span', 'lang-option-name', name), document.createElement('br'), el('span', 'lang-option-translated', translated));
    button.append(names, el('span', 'lang-option-code', code));
    li.append(button);
    return li;
  });
  if (items.length === 0) items.push(el('li', 'lang-empty', t('language_no_results')));
  listEl.replaceChildren(...items);
}

/** Opens the picker over the page. */
export async function openLanguagePicker() {
  const list = await languageList();
  const current = getCurrentLanguage();
  const { backdrop, search, list: listEl, cancel } = buildDialog();
  document.body.append(backdrop);
  renderOptions(listEl, filterLanguages(list, ''), current);

  search.addEventListener('input', () => renderOptions(listEl, filterLanguages(list, search.value), current));
  cancel.addEventListener('click', () => closeModal(backdrop));
  listEl.addEventListener('click', (event) => {
    const option = event.target.closest('.lang-option');
    if (!option) return;
    if (option.dataset.code === current) return closeModal(backdrop);
    localStorage.setItem('app-lang', option.dataset.code);
    location.reload();
  });
  openModal(backdrop, { onClose: () => backdrop.remove() });
  setTimeout(() => search.focus(), SEARCH_FOCUS_DELAY_MS);
}

/** Shows the current language's name on `button` and opens the picker when it is clicked. */
export async function initLanguageButton(button, label = button) {
  button.addEventListener('click', () => openLanguagePicker());
  const list = await languageList();
  const code = getCurrentLanguage();
  label.textContent = list.nativeNames?.[code] || code;
}
