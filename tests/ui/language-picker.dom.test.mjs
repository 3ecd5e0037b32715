// The language button and picker with the shipped language list and Spanish texts.
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, serveSharedFiles, waitForDom } from './helpers/dom.mjs';
import { installFakeLocation } from './helpers/doubles.mjs';

installDom();
globalThis.fetch = serveSharedFiles().fetch;
localStorage.setItem('app-lang', 'es');
const i18n = await import('../../shared/js/modules/i18n/engine.js');
const picker = await import('../../shared/js/modules/i18n/languagePicker.js');
await i18n.loadTranslations('auth');

let nav;
beforeEach(async () => {
  nav = installFakeLocation('http://zephyrnest.test/index.html');
  document.body.innerHTML = '<button id="lang"><span id="label"></span></button>';
  await picker.initLanguageButton(document.getElementById('lang'), document.getElementById('label'));
});
afterEach(() => document.getElementById('language-picker')?.remove());

async function openPicker() {
  document.getElementById('lang').click();
  await waitForDom(document.body, () => document.querySelector('#language-list .lang-option'));
  return {
    backdrop: document.getElementById('language-picker'),
    search: document.getElementById('language-search'),
    codes: () => [...document.querySelectorAll('.lang-option')].map((b) => b.dataset.code),
    option: (code) => document.querySelector(`.lang-option[data-code="${code}"]`),
  };
}

test('the button shows the current language; the picker lists all 50 with the current one active', async () => {
  assert.equal(document.getElementById('label').textContent, 'Spanish');
  const p = await openPicker();
  assert.equal(p.codes().length, 50);
  assert.deepEqual([...document.querySelectorAll('.lang-option.active')].map((b) => b.dataset.code), ['es']);
  assert.match(p.option('de').textContent, /German.*Alemán/);
  assert.equal(document.querySelector('#language-picker .modal-title').textContent, 'Seleccionar Idioma');
  assert.equal(p.search.placeholder, 'Buscar idioma...');
});

test('typing filters on the name, the translated name or the code, ignoring case', async () => {
  const p = await openPicker();
  const cases = [['ALEM', ['de']], ['german', ['de']], ['pt-br', ['pt-BR']], ['zh-', ['zh-Hans', 'zh-Hant']], ['qqq', []]];
  for (const [query, codes] of cases) {
    p.search.value = query;
    p.search.dispatchEvent(new window.Event('input'));
    assert.deepEqual(p.codes(), codes, query);
  }
  assert.equal(document.querySelector('.lang-empty').textContent, 'No se encontraron idiomas');
});

test('choosing the current language closes without reloading', async () => {
  const p = await openPicker();
  p.option('es').click();
  assert.equal(document.getElementById('language-picker'), null);
  assert.deepEqual(nav.visits, []);
  assert.equal(localStorage.getItem('app-lang'), 'es');
});

test('choosing another language stores it and reloads', async () => {
  const p = await openPicker();
  p.option('en').click();
  assert.equal(localStorage.getItem('app-lang'), 'en');
  assert.deepEqual(nav.visits.map((v) => v.how), ['reload']);
  localStorage.setItem('app-lang', 'es');
});

test('Escape, the cancel button and a click outside close it', async () => {
  const closers = [
    () => document.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape' })),
    () => document.querySelector('#language-picker .btn-ghost').click(),
    (p) => p.backdrop.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true })),
  ];
  for (const close of closers) {
    const p = await openPicker();
    close(p);
    assert.equal(document.getElementById('language-picker'), null);
  }
  assert.deepEqual(nav.visits, []);
});
