// The sign-in page in Chromium against the real server: signing in, a wrong password, the
// password reset, the Google button, the language picker and the ban redirect of a live page.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText, storageItem, recordTexts, recordedTexts, realtimeReady } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
before(async () => { if (!skip) env = await startBrowserEnv(); });
after(async () => { await env?.stop(); });

async function signIn(page, email, password) {
  await page.goto(env.url('index.html'));
  await page.fill('#login-email', email);
  await page.fill('#login-password', password);
  await page.click('#login-submit');
}

describe('sign-in page', { skip }, () => {
  test('signing in stores the session and opens home', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage();
    await page.goto(env.url('index.html'));
    // The success line shows only for the moment before the redirect: record it rather than
    // race the page for it.
    await recordTexts(page, '#login-message');
    await page.fill('#login-email', user.email);
    await page.fill('#login-password', user.password);
    await page.click('#login-submit');
    await page.waitForURL('**/home.html');
    assert.ok(await storageItem(page, 'authToken'));
    assert.ok((await recordedTexts(page)).includes('✅ ¡Éxito! Redirigiendo...'));
    // Home is open with the shared chrome, for this user.
    await waitForText(page, '#side-menu-username', user.username);
    await page.waitForSelector('#top-bar', { state: 'visible' });
    await waitForText(page, '#home-greeting', `¡Hola, ${user.username}!`);
    assert.match(page.url(), /\/home\.html$/);
    await env.screenshot(page, 'home-1280x800');
  });

  test('a wrong password shows the server message and stores nothing', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage();
    await page.goto(env.url('index.html'));
    await env.screenshot(page, 'index-1280x800');
    await signIn(page, user.email, 'Incorrecta1!');
    const text = await waitForText(page, '#login-message', /^❌ Error: .+/);
    assert.notEqual(text, '❌ Error: ');
    assert.equal(await storageItem(page, 'authToken'), null);
    assert.match(page.url(), /index\.html$/);
  });

  test('the password is reset with the mailed code, then the new one signs in', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage();
    await page.goto(env.url('index.html'));
    await page.click('#open-reset');
    await page.click('#reset-send');
    await waitForText(page, '#reset-message', 'Ingresa tu email');
    await page.fill('#reset-email', user.email);
    await page.click('#reset-send');
    await waitForText(page, '#reset-message', '✅ Código enviado. Revisa tu correo.');
    assert.equal(await page.isVisible('#reset-email'), false);
    const code = await env.server.lastCode(user.email);
    await page.fill('#reset-code', code);
    await page.fill('#reset-password', 'Nueva2024');
    assert.equal(await page.isDisabled('#reset-submit'), true);
    await waitForText(page, '#reset-strength-text', 'Te falta:  un símbolo (@$!...)');
    await page.fill('#reset-password', 'Nueva2024!');
    await page.fill('#reset-repeat', 'Nueva2024!');
    await waitForText(page, '#reset-match-text', '✅ Las contraseñas coinciden');
    await env.screenshot(page, 'index-reset-1280x800');
    await page.click('#reset-submit');
    await waitForText(page, '#reset-message', '✅ Contraseña cambiada. Redirigiendo...');
    await page.waitForSelector('#reset-modal', { state: 'hidden' });
    await signIn(page, user.email, 'Nueva2024!');
    await page.waitForURL('**/home.html');
  });

  test('the Google button explains that it is not available here', async () => {
    const page = await env.newPage();
    await page.goto(env.url('index.html'));
    await page.click('#google-button');
    await waitForText(page, '#login-message', '❌ Función no disponible en este navegador.');
  });

  test('the language picker switches to English and back', async () => {
    const page = await env.newPage();
    await page.goto(env.url('index.html'));
    await waitForText(page, '#lang-button-label', 'Spanish');
    await page.click('#lang-button');
    await page.fill('#language-search', 'ingl');
    await env.screenshot(page, 'index-language-picker-1280x800');
    await Promise.all([page.waitForEvent('load'), page.click('.lang-option[data-code="en"]')]);
    await waitForText(page, '.auth-title', 'Welcome back');
    await waitForText(page, '#lang-button-label', 'English');
    assert.equal(await page.getAttribute('#login-email', 'placeholder'), 'you@mail.com');
    await page.click('#lang-button');
    await page.fill('#language-search', 'spanish');
    await Promise.all([page.waitForEvent('load'), page.click('.lang-option[data-code="es"]')]);
    await waitForText(page, '.auth-title', 'Bienvenido de nuevo');
    assert.equal(await storageItem(page, 'app-lang'), 'es');
  });

  test('the first visit picks the language from the system and a small window still fits', async () => {
    const page = await env.newPage({ lang: null, size: { width: 900, height: 600 } });
    await page.goto(env.url('index.html'));
    await waitForText(page, '.auth-title', 'Bienvenido de nuevo');
    assert.equal(await storageItem(page, 'app-lang'), 'es');
    await env.screenshot(page, 'index-900x600');
    const box = await page.locator('#login-submit').boundingBox();
    assert.ok(box.y + box.height <= 600, 'the sign-in button is visible without scrolling');
  });

  test('an operator suspension sends an open page to the ban screen at once', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage();
    await signIn(page, user.email, user.password);
    await page.waitForURL('**/home.html');
    await realtimeReady(page);
    await env.server.admin('suspend', '--user', user.email, '--hours', '2', '--reason', 'spam');
    await page.waitForURL('**/banned.html?**');
    const query = new URL(page.url()).searchParams;
    assert.equal(query.get('permanent'), '0');
    assert.equal(query.get('reason'), 'spam');
    assert.ok(Date.parse(query.get('until')) > Date.now());
    await waitForText(page, '#ban-reason', 'spam');
  });

  test('a stored session skips the sign-in page for the last visited page', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage({
      initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)}); localStorage.setItem('app_last_visited_path', 'home.html?from=boot');`,
    });
    await page.goto(env.url('index.html'));
    await page.waitForURL('**/home.html?from=boot');
  });
});
