// The registration page in Chromium against the real server: live password validation, the
// terms, both steps with the mailed code, and the links to the legal pages.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startBrowserEnv, missingRequirement, waitForText, storageItem, recordTexts, recordedTexts,
} from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
before(async () => { if (!skip) env = await startBrowserEnv(); });
after(async () => { await env?.stop(); });

const uniqueEmail = (tag) => `${tag}-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}@example.com`;

async function fillStepOne(page, { email, username = 'nuevo_jugador', password = 'Secreto1!', repeat = password }) {
  await page.fill('#register-email', email);
  await page.fill('#register-username', username);
  await page.fill('#register-password', password);
  await page.fill('#register-repeat', repeat);
}

describe('registration page', { skip }, () => {
  test('both steps with the mailed code end on the profile page with a session', async () => {
    const email = uniqueEmail('alta');
    const page = await env.newPage();
    await page.goto(env.url('register.html'));
    await fillStepOne(page, { email });
    assert.equal(await page.isDisabled('#send-code'), true, 'terms not accepted yet');
    await page.check('#register-terms');
    assert.equal(await page.isDisabled('#send-code'), false);
    await env.screenshot(page, 'register-1280x800');
    await page.click('#send-code');
    await waitForText(page, '#register-message', '✅ Código enviado a tu correo.');
    assert.equal(await page.isVisible('#google-section'), false);
    assert.equal(await page.textContent('#code-email'), email);
    await env.screenshot(page, 'register-step2-1280x800');

    await page.click('#register-submit');
    await waitForText(page, '#register-message', '❌ Ingresa el código de verificación.');
    await page.fill('#register-code', await env.server.lastCode(email));
    // The success line shows only for the moment before the redirect: record it.
    await recordTexts(page, '#register-message');
    await page.click('#register-submit');
    await page.waitForURL('**/profile.html');
    assert.ok((await recordedTexts(page)).includes('✅ ¡Éxito! Redirigiendo...'));
    const token = await storageItem(page, 'authToken');
    const me = await env.server.api('/api/user/me', { token });
    assert.equal(me.body.data.username, 'nuevo_jugador');
  });

  test('the password line and the button follow every keystroke', async () => {
    const page = await env.newPage();
    await page.goto(env.url('register.html'));
    await page.check('#register-terms');
    const steps = [
      ['', '', 'Mínimo 8 caracteres, letra, número y símbolo.', null, true],
      ['abcdefg1', '', 'Te falta:  un símbolo (@$!...)', null, true],
      ['abcdefg1!', 'abc', '✅ Contraseña segura', '❌ Las contraseñas no coinciden', true],
      ['abcdefg1!', 'abcdefg1!', '✅ Contraseña segura', '✅ Las contraseñas coinciden', false],
    ];
    for (const [password, repeat, help, match, disabled] of steps) {
      await page.fill('#register-password', password);
      await page.fill('#register-repeat', repeat);
      await waitForText(page, '#register-strength-text', help);
      assert.equal(await page.isVisible('#register-match-text'), match !== null, `match line for ${repeat}`);
      if (match) assert.equal((await page.textContent('#register-match-text')).trim(), match);
      assert.equal(await page.isDisabled('#send-code'), disabled, `button for ${password}/${repeat}`);
    }
    // Colours and opacity fade in; wait for them to settle on the final values.
    const settlesAt = (id, property, value) =>
      page.waitForFunction(([i, p, v]) => getComputedStyle(document.getElementById(i))[p] === v, [id, property, value]);
    await settlesAt('register-strength-bar', 'backgroundColor', 'rgb(34, 197, 94)');
    await settlesAt('send-code', 'opacity', '1');
    await page.uncheck('#register-terms');
    assert.equal(await page.isDisabled('#send-code'), true);
    await settlesAt('send-code', 'opacity', '0.5');
  });

  test('a wrong code is reported and the page stays; going back shows step 1 again', async () => {
    const email = uniqueEmail('mal');
    const page = await env.newPage();
    await page.goto(env.url('register.html'));
    await fillStepOne(page, { email });
    await page.check('#register-terms');
    await page.click('#send-code');
    await waitForText(page, '#register-message', '✅ Código enviado a tu correo.');
    await page.fill('#register-code', '000000');
    await page.click('#register-submit');
    await waitForText(page, '#register-message', /^❌ Error: .+/);
    assert.equal(await storageItem(page, 'authToken'), null);
    await page.click('#register-back');
    assert.equal(await page.isVisible('#register-step-1'), true);
    assert.equal(await page.isVisible('#google-section'), true);
    assert.equal((await page.textContent('#register-message')).trim(), '');
  });

  test('Google asks for the terms first', async () => {
    const page = await env.newPage();
    await page.goto(env.url('register.html'));
    await page.click('#google-button');
    await waitForText(page, '#register-message', 'Debes aceptar los Términos de Servicio y la Política de Privacidad');
    await page.check('#register-terms');
    await page.click('#google-button');
    await waitForText(page, '#register-message', '❌ Función no disponible en este navegador.');
  });

  test('the terms links open the legal pages of the page language', async () => {
    const cases = [
      ['es', ['terminos-es.html', 'privacidad-es.html'], 'Términos de Servicio'],
      ['en', ['terms-en.html', 'privacy-en.html'], 'Terms of Service'],
    ];
    for (const [lang, files, heading] of cases) {
      const page = await env.newPage({ lang });
      await page.goto(env.url('register.html'));
      await page.waitForSelector('body:not(.is-booting)');
      const hrefs = [await page.getAttribute('#terms-link', 'href'), await page.getAttribute('#privacy-link', 'href')];
      assert.deepEqual(hrefs, files.map((f) => `${env.server.base}/legal/${f}`));
      const legal = await env.server.api(`/legal/${files[0]}`);
      assert.equal(legal.status, 200, `${files[0]} is served`);
      assert.match(legal.text, new RegExp(`<h1>${heading}</h1>`));
    }
  });

  test('a small window keeps the whole form reachable', async () => {
    const page = await env.newPage({ size: { width: 900, height: 600 } });
    await page.goto(env.url('register.html'));
    await page.waitForSelector('body:not(.is-booting)');
    await env.screenshot(page, 'register-900x600');
    await page.locator('#send-code').scrollIntoViewIfNeeded();
    assert.equal(await page.locator('#send-code').isVisible(), true);
  });
});
