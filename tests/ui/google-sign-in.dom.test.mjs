// The Google button's flow: a message everywhere but the mobile shell, and there the identity
// token exchanged with the backend (the shell's sign-in facility is a stand-in here).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, serveSharedFiles } from './helpers/dom.mjs';
import { installFakeLocation, recordTimers, scriptedFetch } from './helpers/doubles.mjs';

installDom();
globalThis.fetch = serveSharedFiles().fetch;
localStorage.setItem('app-lang', 'es');
await (await import('../../shared/js/modules/i18n/engine.js')).loadTranslations('auth');
const { signInWithGoogle } = await import('../../shared/js/modules/auth/googleSignIn.js');

let nav;
let timers;
let message;
beforeEach(() => {
  localStorage.removeItem('authToken');
  nav = installFakeLocation();
  timers = recordTimers();
  document.body.innerHTML = '<p id="m"></p>';
  message = document.getElementById('m');
});
afterEach(() => timers.restore());

const mobile = (signIn) => ({ isAndroid: true, auth: { signInWithGoogle: signIn } });

const cases = [
  { name: 'desktop and browser: not available', platform: { isAndroid: false }, text: '❌ Función no disponible en este navegador.' },
  { name: 'no identity token', platform: mobile(async () => ({})), text: '❌ No se pudo obtener la información de Google.' },
  { name: 'cancelled by the user: message cleared', platform: mobile(async () => { throw new Error('User cancelled'); }), text: '' },
  { name: 'another failure', platform: mobile(async () => { throw new Error('boom'); }), text: '❌ Inicio de sesión con Google cancelado o fallido.' },
  {
    name: 'the backend accepts: session stored, home opened',
    platform: mobile(async () => ({ idToken: 'gid' })),
    answer: { body: JSON.stringify({ success: true, token: 'tok', message: 'Bienvenido' }) },
    text: '✅ Bienvenido ¡Redirigiendo!', token: 'tok', visits: ['home.html'], sent: { token: 'gid' },
  },
  {
    name: 'an answer without a token starts no session',
    platform: mobile(async () => ({ idToken: 'gid' })),
    answer: { body: JSON.stringify({ success: true }) },
    text: '❌ Inicio de sesión con Google cancelado o fallido.', sent: { token: 'gid' },
  },
];

for (const c of cases) {
  test(c.name, async () => {
    const fake = scriptedFetch([c.answer ?? { status: 500 }]);
    globalThis.fetch = fake.fetch;
    await signInWithGoogle(message, c.platform);
    await timers.settled();
    assert.equal(message.textContent, c.text);
    assert.equal(localStorage.getItem('authToken'), c.token ?? null);
    assert.deepEqual(nav.visits.map((v) => v.url), c.visits ?? []);
    if (c.sent) assert.deepEqual(JSON.parse(fake.calls[0].init.body), c.sent);
    else assert.equal(fake.calls.length, 0);
  });
}
