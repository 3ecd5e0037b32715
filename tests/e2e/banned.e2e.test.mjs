// The ban screen in Chromium against the real server: the first drawing from the query, the
// backend's confirmation, the countdown, one appeal, the two live events and the way back.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText, storageItem, recordTexts, recordedTexts, realtimeReady } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
before(async () => { if (!skip) env = await startBrowserEnv(); });
after(async () => { await env?.stop(); });

/** A page of a suspended user on the ban screen with `query`, holding the user's token. */
async function banScreen(user, query, options = {}) {
  const page = await env.newPage({
    ...options,
    // Seeds the session once per tab, so that signing out is not undone by the next page load.
    initScript: user
      ? `if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); localStorage.setItem('authToken', ${JSON.stringify(user.token)}); }`
      : undefined,
  });
  await page.goto(env.url(`banned.html?${query}`));
  return page;
}

/** The text of the next alert the page shows (dismissed at once, so the page goes on). */
function nextAlert(page) {
  return new Promise((resolve) => page.once('dialog', (dialog) => { resolve(dialog.message()); dialog.dismiss(); }));
}

describe('ban screen', { skip }, () => {
  test('without a session the query is drawn as it is', async () => {
    const cases = [
      ['permanent=0', 'Temporal', 'Cuenta suspendida temporalmente', 'No se especificó un motivo.', '…'],
      ['permanent=1&reason=trampas', 'Permanente', 'Cuenta suspendida permanentemente', 'trampas', null],
      ['permanent=0&reason=%3Cb%3Ex%3C%2Fb%3E', 'Temporal', 'Cuenta suspendida temporalmente', '<b>x</b>', '…'],
    ];
    for (const [query, badge, title, reason, countdown] of cases) {
      const page = await banScreen(null, query);
      await waitForText(page, '#ban-badge', badge);
      assert.equal(await page.textContent('#ban-title'), title);
      assert.equal(await page.textContent('#ban-reason'), reason);
      assert.equal(await page.isVisible('#ban-countdown-row'), countdown !== null);
      if (countdown) assert.equal(await page.textContent('#ban-countdown'), countdown);
      assert.equal(await page.isVisible('#appeal-section'), false);
    }
  });

  test('a temporary ban that ends counts down to the end and stops', async () => {
    const until = new Date(Date.now() + 2500).toISOString();
    const page = await banScreen(null, `permanent=0&reason=flood&until=${encodeURIComponent(until)}`);
    await waitForText(page, '#ban-countdown', 'Ya puedes iniciar sesión');
    assert.equal(await page.getAttribute('#ban-countdown', 'data-done'), 'true');
  });

  test('with the backend unreachable the query stays and the appeal form is offered', async () => {
    const user = await env.server.registerUser();
    const page = await env.newPage({
      initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});`,
    });
    await page.route('**/app/api/moderation/**', (route) => route.abort('connectionrefused'));
    await page.goto(env.url('banned.html?permanent=0&reason=spam'));
    await waitForText(page, '#ban-badge', 'Temporal');
    await page.waitForSelector('#appeal-form', { state: 'visible' });
    assert.equal(await page.textContent('#ban-countdown'), '…');
    assert.equal(await page.textContent('#ban-reason'), 'spam');
    await page.fill('#appeal-comment', 'Por favor');
    const networkAlert = nextAlert(page);
    await page.click('#appeal-send');
    assert.equal(await networkAlert, 'Error de red al enviar la apelación.');
    assert.equal(await page.isDisabled('#appeal-send'), false, 'the appeal can be sent again');
  });

  test('the backend confirms a temporary ban, the countdown runs and one appeal goes into review', async () => {
    const user = await env.server.registerUser();
    await env.server.admin('suspend', '--user', user.email, '--hours', '2', '--reason', 'lenguaje ofensivo');
    const page = await banScreen(user, 'permanent=0');
    await waitForText(page, '#ban-reason', 'lenguaje ofensivo');
    await waitForText(page, '#ban-countdown', /^1h 59m$|^2h 0m$/);
    await page.waitForSelector('#appeal-form', { state: 'visible' });
    await env.screenshot(page, 'banned-1280x800');

    await page.fill('#appeal-comment', '   ');
    const emptyAlert = nextAlert(page);
    await page.click('#appeal-send');
    assert.equal(await emptyAlert, 'Escribe una justificación antes de enviar.');
    await page.fill('#appeal-comment', 'Fue un malentendido, lo siento.');
    await page.click('#appeal-send');
    await waitForText(page, '#appeal-status', 'Tu apelación fue enviada. Te notificaremos cuando haya una decisión.');
    assert.equal(await page.isVisible('#appeal-form'), false, 'a second appeal cannot be sent');

    await page.reload();
    await waitForText(page, '#appeal-status', 'Tu apelación está en revisión. Te notificaremos cuando haya una decisión.');
    assert.equal(await page.isVisible('#appeal-open'), false);
    const mine = await env.server.api('/api/moderation/appeals/mine', { token: user.token });
    assert.equal(mine.body.appeal.status, 'open');
  });

  test('a permanent ban shows no countdown, whatever the query said', async () => {
    const user = await env.server.registerUser();
    await env.server.admin('suspend', '--user', user.email, '--permanent', '--reason', 'fraude');
    const page = await banScreen(user, 'permanent=0&reason=otra', { size: { width: 900, height: 600 } });
    await waitForText(page, '#ban-badge', 'Permanente');
    await waitForText(page, '#ban-reason', 'fraude');
    assert.equal(await page.isVisible('#ban-countdown-row'), false);
    await env.screenshot(page, 'banned-permanent-900x600');
  });

  test('live: a reduced sanction shows the decision and restarts the countdown', async () => {
    const user = await env.server.registerUser();
    await env.server.admin('suspend', '--user', user.email, '--permanent', '--reason', 'insultos');
    const page = await banScreen(user, 'permanent=1&reason=insultos');
    await waitForText(page, '#ban-badge', 'Permanente');
    await page.fill('#appeal-comment', 'Pido una revisión');
    await page.click('#appeal-send');
    await waitForText(page, '#appeal-status', /^Tu apelación fue enviada/);
    await realtimeReady(page);

    await env.server.admin('resolve-appeal', '--user', user.email, '--decision', 'reduce', '--hours', '24', '--comment', 'Se reduce a un día');
    await waitForText(page, '#ban-badge', 'Temporal');
    await waitForText(page, '#ban-countdown', /^23h 59m$|^1d 0h$/);
    await waitForText(page, '#appeal-status', /^Decisión: reduce\s*Se reduce a un día$/);
    assert.equal(await page.textContent('#ban-reason'), 'insultos');
  });

  test('live: an overturned appeal sends the user back to sign-in', async () => {
    const user = await env.server.registerUser();
    await env.server.admin('suspend', '--user', user.email, '--hours', '5', '--reason', 'flood');
    const page = await banScreen(user, 'permanent=0&reason=flood');
    await page.fill('#appeal-comment', 'No fui yo');
    await page.click('#appeal-send');
    await waitForText(page, '#appeal-status', /^Tu apelación fue enviada/);
    await realtimeReady(page);
    await recordTexts(page, '#appeal-status');
    await env.server.admin('resolve-appeal', '--user', user.email, '--decision', 'overturn', '--comment', 'Tenías razón');
    await page.waitForURL('**/index.html');
    assert.ok((await recordedTexts(page)).includes('✅ Tu apelación fue aceptada. Redirigiendo...'));
  });

  test('going back to sign-in ends the session', async () => {
    const user = await env.server.registerUser();
    await env.server.admin('suspend', '--user', user.email, '--hours', '1', '--reason', 'spam');
    const page = await banScreen(user, 'permanent=0&reason=spam');
    await waitForText(page, '#ban-reason', 'spam');
    await page.click('#back-to-login');
    await page.waitForURL('**/index.html');
    await waitForText(page, '.auth-title', 'Bienvenido de nuevo');
    assert.equal(await storageItem(page, 'authToken'), null);
  });
});
