// The composer page in a DOM against a routed fetch double: the empty refusal, a refused publish
// that keeps everything (a mute), the poll and medium excluding each other, the request sent, and
// the music sheet (three characters, the catalogue's own refusal shown instead of a spinner).
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom, routedFetch, SHARED_DIR } from './helpers/dom.mjs';
import { createFakeLocation, memoryStorage } from './helpers/doubles.mjs';
import { usePostTexts } from './post-support.mjs';

const BODY = readFileSync(`${SHARED_DIR}create_post.html`, 'utf8').match(/<body[^>]*>([\s\S]*)<\/body>/)[1];
installDom({ url: 'http://zephyrnest.test/create_post.html' });
const { initCreatePostPage } = await import('../../shared/js/modules/pages/createPost.js');

const $ = (id) => document.getElementById(id);
const click = (node) => node.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true }));
const settle = () => new Promise((r) => setTimeout(r, 0));
async function until(predicate, turns = 2000) {
  for (let i = 0; i < turns && !predicate(); i++) await new Promise((r) => setTimeout(r, 5));
  assert.ok(predicate(), 'condition never held');
}
function type(input, value) {
  input.value = value;
  input.dispatchEvent(new window.Event('input', { bubbles: true }));
}

let calls;
let loc;
let refusals;
/** Routes plus answers with any status and body: "KEY" → [status, body]. */
function serve(routes, raw = {}) {
  calls = routedFetch(routes);
  const routed = globalThis.fetch;
  globalThis.fetch = async (url, init = {}) => {
    const key = `${init.method || 'GET'} ${new URL(String(url), 'http://zephyrnest.test/').pathname.slice(4)}`;
    if (key in raw) {
      calls.push({ key, body: init.body });
      refusals.push(key);
      const [status, body] = raw[key];
      return new Response(JSON.stringify(body), { status });
    }
    return routed(url, init);
  };
}

async function open(search = '', routes = {}, raw = {}) {
  document.body.innerHTML = BODY;
  refusals = [];
  serve({ 'GET /api/user/my-communities': { success: true, communities: [{ id: 4, name: 'Viajeros', photo_url: null, member_count: 12 }] }, ...routes }, raw);
  loc = createFakeLocation(`http://zephyrnest.test/create_post.html${search}`);
  const page = await initCreatePostPage({ location: loc, storage: memoryStorage() });
  await until(() => calls.some((c) => c.key === 'GET /api/user/my-communities'));
  return page;
}

before(() => usePostTexts('es'));
beforeEach(() => { globalThis.URL.createObjectURL = () => 'blob:preview'; globalThis.URL.revokeObjectURL = () => {}; });

describe('publishing', () => {
  test('only spaces, no medium, no poll: refused as empty, nothing sent', async () => {
    await open();
    type($('post-text'), '    ');
    click($('publish-btn'));
    assert.equal($('publish-status').textContent, 'La publicación no puede estar vacía.');
    assert.ok(!calls.some((c) => c.key.startsWith('POST')));
  });

  test('a muted author sees the mute and keeps the text; the button comes back', async () => {
    await open('', {}, { 'POST /api/posts/create': [403, { success: false, message: 'Silenciado', muted: true, mutedUntil: null }] });
    type($('post-text'), 'Hola #Viaje');
    click($('publish-btn'));
    assert.equal($('publish-btn').disabled, true);
    assert.equal($('publish-btn').textContent, 'Subiendo...');
    assert.equal($('publish-status').textContent, 'Publicando...');
    await until(() => !$('publish-btn').disabled);
    assert.equal($('publish-status').textContent, 'Has sido silenciado y no puedes publicar.');
    assert.equal($('publish-btn').textContent, 'Publicar');
    assert.equal($('post-text').value, 'Hola #Viaje');
    assert.deepEqual(loc.visits, []);
  });

  test('success to a community named in the address goes to its page after the status line', async () => {
    const page = await open('?communityId=4', { 'POST /api/posts/create': { success: true } });
    await until(() => $('dest-name').textContent === 'Viajeros');
    type($('post-text'), 'Hola');
    await page.send();
    assert.equal($('publish-status').textContent, '✅ ¡Publicado! Redirigiendo...');
    await until(() => loc.visits.length === 1);
    assert.deepEqual(loc.visits, [{ how: 'assign', url: 'community_profile.html?id=4' }]);
  });
});

describe('poll and medium', () => {
  test('a poll disables photo and video; once a photo is chosen the poll button stays disabled', async () => {
    await open('', { 'POST /api/posts/create': { success: true } });
    click($('poll-btn'));
    type($('poll-question'), '¿Playa o montaña?');
    const [a, b] = document.querySelectorAll('.poll-row-text');
    click($('poll-save'));
    assert.equal($('poll-error').textContent, 'Necesitas al menos 2 opciones.');
    type(a, 'Sí');
    type(b, 'sí');
    click($('poll-save'));
    assert.equal($('poll-error').textContent, 'Hay opciones repetidas.');
    type(b, 'No');
    click($('poll-add-option'));
    click($('poll-save'));
    assert.equal($('sheet-poll').hidden, true);
    assert.equal($('poll-preview').hidden, false);
    assert.equal($('poll-preview-summary').textContent, 'Una opción · Todos pueden votar · Termina en 1 día');
    assert.equal($('photo-btn').disabled, true);
    assert.equal($('video-btn').disabled, true);
    click($('poll-remove'));
    assert.equal($('photo-btn').disabled, false);
    const input = $('photo-input');
    Object.defineProperty(input, 'files', { value: [new File(['x'], 'foto.png', { type: 'image/png' })], configurable: true });
    input.dispatchEvent(new window.Event('change'));
    assert.equal($('poll-btn').disabled, true);
    assert.ok($('media-preview').querySelector('img'));
    click($('publish-btn'));
    assert.equal($('publish-status').textContent, 'Subiendo imagen...', 'a medium alone publishes');
  });
});

describe('music sheet', () => {
  const song = { id: 1, title: 'Canción', author: 'Grupo', thumb: 'https://cdn.test/t.jpg', preview_url: 'https://cdn.test/p.mp3' };
  test('two characters send nothing; three search once after the pause; choosing attaches the song', async () => {
    await open('', { 'GET /api/apps/music/trending': { success: true, results: [song] }, 'GET /api/apps/music/search': { success: true, results: [song, { ...song, title: 'Otra' }] } });
    click($('music-btn'));
    await until(() => document.querySelectorAll('#music-list .music-row').length === 1);
    type($('music-search'), 'ab');
    await new Promise((r) => setTimeout(r, 800));
    assert.ok(!calls.some((c) => c.key === 'GET /api/apps/music/search'));
    type($('music-search'), 'abc');
    type($('music-search'), 'abcd');
    await until(() => document.querySelectorAll('#music-list .music-row').length === 2);
    assert.equal(calls.filter((c) => c.key === 'GET /api/apps/music/search').length, 1);
    click(document.querySelector('#music-list .music-row-pick'));
    assert.equal($('sheet-music').hidden, true);
    assert.equal($('music-attached').hidden, false);
    assert.equal($('music-attached-title').textContent, 'Canción');
  });

  test('a catalogue the server has not configured: its message, not a loading line', async () => {
    await open('', {}, { 'GET /api/apps/music/trending': [404, { success: false, message: 'El catálogo de música no está configurado.' }] });
    click($('music-btn'));
    await until(() => document.querySelector('#music-list .sheet-state.is-error'));
    assert.equal(document.querySelector('#music-list').textContent, 'El catálogo de música no está configurado.');
  });
});
