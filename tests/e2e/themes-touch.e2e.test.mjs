// The themes page in Chromium with a touch screen: the long press on a library entry (vibration,
// menu at the finger, no theme chosen, the next tap works again) and saving a trial from the
// warning dialog with "Guardar Tema Actual".
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, storageItem, waitForText, WAIT_TIMEOUT_MS } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
let user;

const PALETTE = {
  '--color-bg': '#101820', '--color-surface': '#18242E', '--color-ui': '#22303C', '--color-accent': '#FF8800',
  '--color-text': '#F0F0F0', '--color-text-secondary': '#A0A8B0', '--color-border': '#2C3A46',
};
const LIBRARY = [{ id: 'lib-2', colors: PALETTE }, { id: 'lib-1', colors: { ...PALETTE, '--color-accent': '#00AAFF' } }];

/** The themes page on a touch screen, signed in, with `storage` in place; vibrations are recorded. */
async function openTouchThemes(storage = {}, viewport = { width: 420, height: 800 }) {
  const context = await env.browser.newContext({ viewport, locale: 'es-ES', hasTouch: true, isMobile: false });
  context.setDefaultTimeout(WAIT_TIMEOUT_MS);
  context.setDefaultNavigationTimeout(WAIT_TIMEOUT_MS);
  await context.addInitScript(() => {
    window.vibrations = [];
    Object.defineProperty(Navigator.prototype, 'vibrate', { configurable: true, value: (pattern) => { window.vibrations.push(pattern); return true; } });
  });
  const page = await context.newPage();
  page.logs = [];
  page.on('pageerror', (err) => page.logs.push(`pageerror: ${err.message}`));
  const entries = { 'app-lang': 'es', authToken: user.token, ...Object.fromEntries(Object.entries(storage).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)])) };
  await env.seedStorage(page, entries);
  await page.goto(env.url('themes.html'));
  await page.waitForSelector('#theme-list #theme-add');
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  page.press = async (selector) => {
    const box = await page.locator(selector).boundingBox();
    const point = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
    await touch('touchStart', [point]);
    return { point, lift: () => touch('touchEnd', []) };
  };
  page.closeAll = () => context.close();
  return page;
}

const circle = (id) => `.theme-circle[data-theme-id="${id}"]`;
const vibrations = (page) => page.evaluate(() => window.vibrations);
const menuAt = (page) => page.$eval('.theme-entry-menu', (m) => ({ left: parseFloat(m.style.left), top: parseFloat(m.style.top) }));

describe('themes page on a touch screen', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    user = await env.server.registerUser();
  });
  after(() => env?.stop());

  test('a long press opens the entry menu at the finger with a 50 ms vibration and chooses nothing', async () => {
    const page = await openTouchThemes({ 'app-theme-library': LIBRARY, 'app-theme': 'purple' });
    const press = await page.press(circle('lib-2'));
    await page.waitForSelector('.theme-entry-menu');
    await press.lift();
    assert.deepEqual(await vibrations(page), [50]);
    assert.deepEqual(await menuAt(page), { left: press.point.x, top: press.point.y });
    assert.equal(await storageItem(page, 'app-theme'), 'purple', 'the press did not choose the theme');
    assert.deepEqual(await page.$$eval('.theme-entry-menu [role="menuitem"]', (items) => items.map((i) => i.textContent)), ['✏️ Editar', '🗑️ Eliminar']);
    await page.click('.theme-entry-menu .is-delete');
    await waitForText(page, '.theme-toast', '🗑️ Tema eliminado');
    assert.equal(await page.locator(circle('lib-2')).count(), 0);
    assert.deepEqual(page.logs, []);
    await page.closeAll();
  });

  test('after a long press the next tap chooses the theme again', async () => {
    const page = await openTouchThemes({ 'app-theme-library': LIBRARY, 'app-theme': 'purple' });
    const press = await page.press(circle('lib-1'));
    await page.waitForSelector('.theme-entry-menu');
    await press.lift();
    await page.tap(circle('lib-1'));
    await page.waitForFunction(() => localStorage.getItem('app-theme') === 'lib-1');
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--color-accent')), '#00AAFF');
    await page.closeAll();
  });

  test('a tap chooses at once; lifting before 600 ms opens no menu', async () => {
    const page = await openTouchThemes({ 'app-theme-library': LIBRARY, 'app-theme': 'purple' });
    await page.tap(circle('lib-2'));
    await page.waitForFunction(() => localStorage.getItem('app-theme') === 'lib-2');
    const early = await page.press(circle('lib-1'));
    await early.lift();
    // A long press elsewhere afterwards: the only menu, and the only vibration, are its own.
    const late = await page.press(circle('lib-2'));
    await page.waitForSelector('.theme-entry-menu');
    await late.lift();
    assert.equal(await page.locator('.theme-entry-menu').count(), 1);
    assert.deepEqual(await menuAt(page), { left: late.point.x, top: late.point.y });
    assert.deepEqual(await vibrations(page), [50]);
    await page.closeAll();
  });

  test('near the edges the menu is kept 160 px from the right and 80 px from the bottom; lifting the finger on it picks nothing', async () => {
    const page = await openTouchThemes({ 'app-theme-library': LIBRARY }, { width: 300, height: 260 });
    // The circle right of the middle, scrolled to the bottom of the window.
    const target = await page.$$eval('#theme-list .theme-circle', (circles) => {
      const right = circles.filter((c) => c.getBoundingClientRect().left > innerWidth / 2 && c.dataset.themeId?.startsWith('lib-'));
      return right[0]?.dataset.themeId ?? null;
    });
    assert.ok(target, 'a library entry lies right of the middle');
    await page.$eval(circle(target), (c) => c.scrollIntoView({ block: 'end' }));
    const press = await page.press(circle(target));
    await page.waitForSelector('.theme-entry-menu');
    await press.lift();
    const size = await page.evaluate(() => [innerWidth, innerHeight]);
    assert.ok(press.point.x > size[0] - 160 && press.point.y > size[1] - 80, `the press ${JSON.stringify(press.point)} is near both edges of ${size}`);
    assert.deepEqual(await menuAt(page), { left: size[0] - 160, top: size[1] - 80 });
    // The menu opened under the finger: the lift is no tap on one of its items.
    assert.equal(JSON.parse(await storageItem(page, 'app-theme-library')).length, 2);
    assert.equal(await page.locator('.theme-dialog').count(), 0);
    // The next tap on the pressed circle closes the menu and chooses its theme.
    await page.tap(circle(target));
    await page.waitForFunction((id) => localStorage.getItem('app-theme') === id, target);
    assert.equal(await page.locator('.theme-entry-menu').count(), 0);
    await page.closeAll();
  });

  test('"Guardar Tema Actual" in the trial warning saves the trial with its background and keeps it', async () => {
    const thumb = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=';
    const page = await openTouchThemes({
      'app-theme': 'green', 'last-stable-theme': 'green',
      'theme-backgrounds-map': { custom: { image: thumb, type: 'image', opacity: 0.4, size: 'cover', positionX: 50, positionY: 50 } },
    });
    await page.tap('#theme-random-btn');
    await page.waitForFunction(() => localStorage.getItem('theme-preview-active') === 'true');
    const tried = JSON.parse(await storageItem(page, 'custom-theme-data'));
    await page.tap(circle('rose'));
    await waitForText(page, '.theme-warning .modal-title', '¡Atención!');
    assert.equal(await page.textContent('.theme-warning .modal-text'), 'Antes de probar nuevos temas necesitas guardar o cancelar el tema de vista previa.');
    await page.tap('.theme-warning button:has-text("Guardar Tema Actual")');
    await waitForText(page, '.theme-toast', '✨ Tema y fondo guardados');

    const [saved, ...rest] = JSON.parse(await storageItem(page, 'app-theme-library'));
    assert.equal(rest.length, 0);
    assert.match(saved.id, /^lib-\d+$/);
    assert.deepEqual(saved.colors, tried);
    assert.equal(await storageItem(page, 'app-theme'), saved.id, 'the saved trial stays current, rose is not chosen');
    assert.equal(await storageItem(page, 'last-stable-theme'), saved.id);
    assert.deepEqual(JSON.parse(await storageItem(page, 'last-stable-colors')), tried);
    assert.equal(await storageItem(page, 'theme-preview-active'), null);
    const map = JSON.parse(await storageItem(page, 'theme-backgrounds-map'));
    assert.deepEqual(Object.keys(map), [saved.id], 'the background moved from "custom" to the new entry');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), saved.id);
    assert.equal(await page.isVisible('#theme-save-btn'), false);
    assert.equal(await page.locator('.theme-warning').count(), 0);
    assert.ok(await page.$(`${circle(saved.id)}.is-current .theme-circle-bg`), 'the new entry is current and shows its background');
    // Stable again: choosing another theme needs no warning.
    await page.tap(circle('rose'));
    await page.waitForFunction(() => localStorage.getItem('app-theme') === 'rose');
    assert.equal(await page.locator('.theme-warning').count(), 0);
    await page.closeAll();
  });
});
