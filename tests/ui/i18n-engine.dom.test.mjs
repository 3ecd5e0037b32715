import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, serveSharedFiles, waitForDom, importFresh } from './helpers/dom.mjs';

const FIXTURE = {
  '/js/modules/i18n/es/common.json': JSON.stringify({ hello: 'Hola', shared: 'común' }),
  '/js/modules/i18n/es/demo.json': JSON.stringify({
    title: 'Título', field: 'Escribe aquí', tip: 'Ayuda', label: 'Etiqueta', pic: 'Imagen', greet: 'Hola {name}, {name}',
    shared: 'de la página',
  }),
  '/js/modules/i18n/es/broken.json': '{ not json',
};

let server;
beforeEach(() => {
  installDom();
  server = serveSharedFiles(FIXTURE);
  globalThis.fetch = server.fetch;
});

describe('loading namespaces', () => {
  test('French loads only the French common and page namespaces, each once', async () => {
    localStorage.setItem('app-lang', 'fr');
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await Promise.all([i18n.loadTranslations('chat'), i18n.loadTranslations('chat')]);
    await i18n.loadTranslations('chat');
    assert.deepEqual(server.requested.sort(), ['/js/modules/i18n/fr/chat.json', '/js/modules/i18n/fr/common.json']);
    assert.ok(!server.requested.some((p) => p.includes('/es/')));
  });

  test('the page namespace overrides equal keys of common; "common" is not fetched twice', async () => {
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await i18n.loadTranslations('common');
    await i18n.loadTranslations('demo');
    assert.deepEqual(server.requested, ['/js/modules/i18n/es/common.json', '/js/modules/i18n/es/demo.json']);
    assert.equal(i18n.dict.shared, 'de la página');
    assert.equal(i18n.t('hello'), 'Hola');
  });

  test('a broken or missing file leaves the dictionary as it was and does not throw', async () => {
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await i18n.loadTranslations('broken');
    await i18n.loadTranslations('missing');
    assert.deepEqual(Object.keys(i18n.dict).sort(), ['hello', 'shared']);
  });
});

describe('t', () => {
  test('unknown keys come back as the key; placeholders are replaced as plain text', async () => {
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await i18n.loadTranslations('demo');
    const cases = [
      [['no_such_key'], 'no_such_key'],
      [['greet', { name: '<b>Ana</b>' }], 'Hola <b>Ana</b>, <b>Ana</b>'],
      [['title', { unused: 1 }], 'Título'],
    ];
    for (const [args, want] of cases) assert.equal(i18n.t(...args), want, JSON.stringify(args));
  });
});

describe('markers', () => {
  test('every marker attribute is filled; a missing key keeps the page text', async () => {
    document.body.innerHTML = `
      <h1 id="h" data-i18n="title">Original</h1>
      <input id="i" data-i18n-placeholder="field" data-i18n-title="tip" data-i18n-aria-label="label">
      <img id="p" data-i18n-alt="pic" alt="x">
      <p id="keep" data-i18n="absent_key">Texto fijo</p>`;
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await i18n.loadTranslations('demo');
    const $ = (id) => document.getElementById(id);
    assert.equal($('h').textContent, 'Título');
    assert.equal($('i').placeholder, 'Escribe aquí');
    assert.equal($('i').title, 'Ayuda');
    assert.equal($('i').getAttribute('aria-label'), 'Etiqueta');
    assert.equal($('p').alt, 'Imagen');
    assert.equal($('keep').textContent, 'Texto fijo');
  });

  test('elements added later by code are translated by the watcher without a call', async () => {
    const i18n = await importFresh('js/modules/i18n/engine.js');
    await i18n.loadTranslations('demo');
    const wrapper = document.createElement('div');
    wrapper.innerHTML = '<input data-i18n-placeholder="field"><span data-i18n="title">x</span>';
    document.body.append(wrapper);
    const input = wrapper.querySelector('input');
    await waitForDom(document.body, () => input.placeholder === 'Escribe aquí');
    assert.equal(wrapper.querySelector('span').textContent, 'Título');
  });
});

describe('first language choice', () => {
  test('primary subtag when listed, otherwise English; a stored choice is kept', async () => {
    const langs = await importFresh('js/modules/i18n/languages.js');
    const list = JSON.parse(await (await serveSharedFiles().fetch('/js/modules/i18n/languages.json')).text());
    assert.equal(list.languages.length, 50);
    const cases = [['pt-BR', 'pt'], ['xx', 'en'], ['es-MX', 'es'], ['FR', 'fr'], ['', 'es'], [undefined, 'es']];
    for (const [system, want] of cases) assert.equal(langs.pickFirstLanguage(system, list.languages), want, String(system));
    assert.equal(langs.pickFirstLanguage('de-AT', undefined), 'en');
  });

  test('stores the choice on first use, using the shipped list', async () => {
    globalThis.fetch = serveSharedFiles().fetch;
    const langs = await importFresh('js/modules/i18n/languages.js');
    assert.equal(await langs.ensureFirstLanguage('pt-BR'), 'pt');
    assert.equal(localStorage.getItem('app-lang'), 'pt');
    assert.equal(await langs.ensureFirstLanguage('de-DE'), 'pt');
  });

  test('without a language list every system language becomes English', async () => {
    globalThis.fetch = async () => new Response('', { status: 500 });
    const langs = await importFresh('js/modules/i18n/languages.js');
    assert.equal(await langs.ensureFirstLanguage('pt-BR'), 'en');
  });
});
