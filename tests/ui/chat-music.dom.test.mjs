// Music cards playing a preview that is a temporary relay copy: the backend hands it out only
// with the sign-in token, as it does the relayed media; a copy that is gone is asked from the
// members' running applications.
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?userId=2' });
const { createRenderer } = await import('../../shared/js/modules/chat/renderer.js');
const { createLazyMedia } = await import('../../shared/js/modules/chat/lazyMedia.js');
const { API_BASE_URL } = await import('../../shared/js/modules/api.js');

const TOKEN = 'tok-music';
const realFetch = globalThis.fetch;
let requests;
let played;

// The backend's rule for temporary copies: 401 without the token, the file or 404 with it.
function routeTempCopies(present) {
  globalThis.fetch = async (url, init = {}) => {
    const auth = new Headers(init.headers).get('authorization');
    requests.push([String(url), auth]);
    if (auth !== `Bearer ${TOKEN}`) return new Response('', { status: 401 });
    return present ? new Response(new Uint8Array([1, 2, 3]), { status: 200, headers: { 'content-type': 'audio/mpeg' } }) : new Response('', { status: 404 });
  };
}

function musicCard(previewPath, spies) {
  document.body.innerHTML = '<div id="messages"></div>';
  const container = document.getElementById('messages');
  const renderer = createRenderer({
    container, state: { roomName: '2-7' }, myId: 7, lazy: createLazyMedia(container), hooks: {},
    requestRelay: (id) => spies.relayed.push(id), showToast: (text) => spies.toasts.push(text),
  });
  const content = `[MUSIC_V1]${JSON.stringify({ id: '', title: 'Río', author: 'Ana', thumb: '', preview_url: previewPath })}`;
  container.append(renderer.build({ message_id: 41, sender_id: 2, content, created_at: '2025-06-04T10:00:00Z' }, false, null));
  return container.querySelector('.music-play');
}

/** Resolves once `predicate()` holds, checking after each turn of the event loop. */
async function until(predicate) {
  while (!predicate()) await new Promise((r) => setImmediate(r));
}

before(() => useLanguage('es'));
beforeEach(() => {
  requests = [];
  played = [];
  localStorage.setItem('authToken', TOKEN);
  window.HTMLMediaElement.prototype.play = function play() {
    played.push(this.src);
    return Promise.resolve();
  };
});
afterEach(() => {
  globalThis.fetch = realFetch;
});

describe('music preview kept as a temporary relay copy', () => {
  const cases = [
    { name: 'present: fetched with the token and played from the stored file', present: true, plays: true, relayed: [], toasts: [] },
    { name: 'gone: asked from the members, with a notice', present: false, plays: false, relayed: ['/uploads/chat_temp/song-9.mp3'], toasts: ['Buscando música en la red...'] },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      routeTempCopies(c.present);
      const spies = { relayed: [], toasts: [] };
      musicCard('/uploads/chat_temp/song-9.mp3', spies).click();
      await until(() => played.length || spies.relayed.length);
      assert.deepEqual(requests, [[`${API_BASE_URL}/uploads/chat_temp/song-9.mp3`, `Bearer ${TOKEN}`]]);
      assert.equal(played.length, c.plays ? 1 : 0);
      if (c.plays) assert.match(played[0], /^blob:/);
      assert.deepEqual(spies.relayed, c.relayed);
      assert.deepEqual(spies.toasts, c.toasts);
    });
  }

  test('a preview on another host never receives the token', async () => {
    routeTempCopies(true);
    musicCard('https://music.example/uploads/chat_temp/song-9.mp3', { relayed: [], toasts: [] }).click();
    await until(() => played.length);
    assert.deepEqual(requests, [['https://music.example/uploads/chat_temp/song-9.mp3', null]]);
    assert.deepEqual(played, ['https://music.example/uploads/chat_temp/song-9.mp3']);
  });
});
