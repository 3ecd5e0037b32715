// The themes page in Chromium against the real server: boot colours, choosing, trials, the
// library, mode switching, the background editor and the chat background layer.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, storageItem, waitForText } from './helpers/browser.mjs';
import { getAdaptedPalette } from '../../shared/js/modules/themes/palette.js';

const skip = missingRequirement();
let env;
let user;

const DARK_PALETTE = {
  '--color-bg': '#101820', '--color-surface': '#18242E', '--color-ui': '#22303C', '--color-accent': '#FF8800',
  '--color-text': '#F0F0F0', '--color-text-secondary': '#A0A8B0', '--color-border': '#2C3A46',
};
const PROPS = Object.keys(DARK_PALETTE);
const entry = (id, colors = DARK_PALETTE) => ({ id, colors });

/** The themes page of a signed-in user with `storage` in place before it loads. */
async function openThemes(storage = {}, file = 'themes.html') {
  const page = await env.newPage();
  const entries = Object.fromEntries(Object.entries(storage).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)]));
  await env.seedStorage(page, { authToken: user.token, ...entries });
  await page.goto(env.url(file));
  if (file === 'themes.html') await page.waitForSelector('#theme-list #theme-add');
  return page;
}

const inlinePalette = (page) => page.evaluate((props) => Object.fromEntries(props.map((p) => [p, document.documentElement.style.getPropertyValue(p)])), PROPS);
const computedBg = (page) => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--color-bg').trim());
const library = async (page) => JSON.parse((await storageItem(page, 'app-theme-library')) || '[]');

describe('themes page', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    user = await env.server.registerUser();
  });
  after(() => env?.stop());

  test('boot: a library id without palette data shows the default colours without errors', async () => {
    const page = await openThemes({ 'app-theme': 'lib-123' });
    assert.equal((await computedBg(page)).toLowerCase(), '#000000');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'lib-123');
    assert.deepEqual(page.logs.filter((l) => /pageerror|\[Theme\]/.test(l)), []);
    await page.close();
  });

  test('boot forms: reduced ignores the palette, full applies it, unreadable data is logged', async () => {
    const page = await openThemes({ 'app-theme': 'custom', 'app-mode': 'light', 'custom-theme-data': DARK_PALETTE });
    const forms = await page.evaluate(async () => {
      const run = (attrs) => new Promise((resolve) => {
        const frame = document.createElement('iframe');
        frame.srcdoc = `<!DOCTYPE html><html><head><script src="${location.origin}/js/boot/theme.js" ${attrs}></script></head><body></body></html>`;
        frame.onload = () => {
          const root = frame.contentDocument.documentElement;
          resolve({ theme: root.dataset.theme, mode: root.dataset.mode, bg: root.style.getPropertyValue('--color-bg') });
          frame.remove();
        };
        document.body.append(frame);
      });
      const full = await run('');
      const reduced = await run('data-boot="reduced"');
      localStorage.setItem('custom-theme-data', '{broken');
      const broken = await run('');
      return { full, reduced, broken };
    });
    assert.deepEqual(forms.full, { theme: 'custom', mode: 'light', bg: '#101820' });
    assert.deepEqual(forms.reduced, { theme: 'custom', mode: 'light', bg: '' });
    assert.deepEqual(forms.broken, { theme: 'custom', mode: 'light', bg: '' });
    assert.ok(page.logs.some((l) => l.includes('[Theme] No se pudo leer custom-theme-data')));
    await page.close();
  });

  test('a dark library palette switched to light is adapted, and back restores it exactly', async () => {
    const page = await openThemes({ 'app-theme-library': [entry('lib-1')] });
    await page.click('.theme-circle[data-theme-id="lib-1"]');
    assert.deepEqual(await inlinePalette(page), DARK_PALETTE);
    assert.equal(await storageItem(page, 'original-custom-mode'), 'dark');
    await page.click('#theme-mode-btn');
    assert.equal(await page.textContent('#theme-mode-btn'), '🌙');
    const light = getAdaptedPalette(DARK_PALETTE, 'light');
    const shown = await inlinePalette(page);
    for (const p of PROPS) assert.equal(await page.evaluate((v) => { const s = document.createElement('i'); s.style.color = v; return s.style.color; }, shown[p]), await page.evaluate((v) => { const s = document.createElement('i'); s.style.color = v; return s.style.color; }, light[p]), p);
    assert.equal(await storageItem(page, 'app-mode'), 'light');
    await page.click('#theme-mode-btn');
    assert.deepEqual(await inlinePalette(page), DARK_PALETTE);
    assert.equal(await storageItem(page, 'theme-preview-active'), null);
    await page.close();
  });

  test('deleting the current library theme returns to purple', async () => {
    const page = await openThemes({ 'app-theme-library': [entry('lib-2'), entry('lib-1')] });
    await page.click('.theme-circle[data-theme-id="lib-2"]');
    await page.click('.theme-circle[data-theme-id="lib-2"]', { button: 'right' });
    await page.click('.theme-entry-menu .is-delete');
    assert.equal(await waitForText(page, '.theme-toast', '🗑️ Tema eliminado'), '🗑️ Tema eliminado');
    assert.equal(await storageItem(page, 'app-theme'), 'purple');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'purple');
    assert.deepEqual(await inlinePalette(page), Object.fromEntries(PROPS.map((p) => [p, ''])));
    assert.deepEqual((await library(page)).map((e) => e.id), ['lib-1']);
    assert.ok(await page.$('.theme-circle.is-current[data-theme-id="purple"]'));
    await page.close();
  });

  test('editing a library entry: its colours in the builder, or its background', async () => {
    const page = await openThemes({ 'app-theme-library': [entry('lib-5')] });
    await page.click('.theme-circle[data-theme-id="lib-5"]', { button: 'right' });
    await page.click('.theme-entry-menu .is-edit');
    await waitForText(page, '.theme-dialog .modal-title', '¿Qué deseas editar?');
    await page.click('.theme-dialog button:has-text("Colores del Tema")');
    const values = await page.$$eval('.theme-builder-input', (inputs) => inputs.map((i) => i.value.toUpperCase()));
    assert.deepEqual(values, Object.values(DARK_PALETTE));
    await page.click('#theme-builder-cancel');
    await page.click('.theme-circle[data-theme-id="lib-5"]', { button: 'right' });
    await page.click('.theme-entry-menu .is-edit');
    const chooser = page.waitForEvent('filechooser');
    await page.click('.theme-dialog button:has-text("Fondo (Imagen/Video)")');
    await chooser;
    assert.equal(await storageItem(page, 'app-theme'), 'lib-5');
    await page.close();
  });

  test('the expand button appears with two library entries, not with one', async () => {
    for (const [entries, shown, collapsedCount, allCount] of [[1, false, 6, 6], [2, true, 6, 7], [3, true, 6, 8]]) {
      const page = await openThemes({ 'app-theme-library': Array.from({ length: entries }, (_, i) => entry(`lib-${i + 1}`)) });
      assert.equal(await page.isVisible('#theme-expand'), shown, `${entries} entries`);
      assert.equal(await page.locator('#theme-list .theme-circle').count(), collapsedCount);
      if (shown) {
        await page.click('#theme-expand');
        assert.equal(await page.locator('#theme-list .theme-circle').count(), allCount);
        assert.equal(await page.textContent('#theme-expand'), 'Ver menos');
      }
      await page.close();
    }
  });

  test('a trial blocks choosing another theme until saved or cancelled', async () => {
    const page = await openThemes({ 'app-theme': 'green', 'last-stable-theme': 'green' });
    await page.click('#theme-random-btn');
    assert.equal(await storageItem(page, 'theme-preview-active'), 'true');
    assert.equal(await storageItem(page, 'app-theme'), 'custom');
    assert.equal(await page.isVisible('#theme-save-btn'), true);
    await page.click('#theme-random-btn'); // random mode: another draw, no warning
    assert.equal(await page.locator('.theme-warning').count(), 0);
    await page.click('.theme-circle[data-theme-id="rose"]');
    await waitForText(page, '.theme-warning .modal-title', '¡Atención!');
    await page.click('.theme-warning button:has-text("Cancelar Vista Previa")');
    assert.equal(await storageItem(page, 'theme-preview-active'), null);
    assert.equal(await storageItem(page, 'app-theme'), 'green');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'green');
    assert.equal(await page.isVisible('#theme-save-btn'), false);
    await page.close();
  });

  test('in random mode the mode button draws a palette for the new mode and keeps the trial', async () => {
    const page = await openThemes();
    await page.click('#theme-random-btn');
    const lightness = async () => Number((await inlinePalette(page))['--color-bg'].match(/([\d.]+)%\)$/)[1]);
    assert.ok(await lightness() <= 5);
    await page.click('#theme-mode-btn');
    assert.ok(await lightness() >= 95);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), 'light');
    assert.equal(await storageItem(page, 'theme-preview-active'), 'true');
    assert.equal(await page.isVisible('#theme-save-btn'), true);
    await page.close();
  });

  test('the builder applies each change at once and creates a trial; closing it cancels', async () => {
    const page = await openThemes();
    await page.click('#theme-add');
    // Starts from the current colours (the secondary text is translucent white: its hex form is white).
    const start = await page.$$eval('.theme-builder-input', (inputs) => inputs.map((i) => i.value.toUpperCase()));
    assert.deepEqual(start, ['#000000', '#111111', '#222222', '#8A2BE2', '#FFFFFF', '#FFFFFF', '#333333']);
    await page.$eval('.theme-builder-input[data-property="--color-accent"]', (i) => { i.value = '#00ff00'; i.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--color-accent')), '#00ff00');
    assert.equal(await storageItem(page, 'theme-preview-active'), 'true');
    await page.click('#theme-builder-create');
    const tried = JSON.parse(await storageItem(page, 'custom-theme-data'));
    assert.equal(tried['--color-accent'], '#00FF00');
    assert.equal(Object.keys(tried).length, 7);
    assert.equal(await storageItem(page, 'app-theme'), 'custom');
    await page.click('#theme-add'); // trial active, random mode off: the warning instead
    await page.click('.theme-warning button:has-text("Cancelar Vista Previa")');
    await page.click('#theme-add');
    await page.click('#theme-builder-cancel');
    assert.equal(await storageItem(page, 'app-theme'), 'purple');
    assert.equal(await storageItem(page, 'theme-preview-active'), null);
    await page.close();
  });

  test('a saved trial colours the next page from its first paint', async () => {
    const page = await openThemes();
    await page.click('#theme-random-btn');
    await page.click('#theme-save-btn');
    await waitForText(page, '.theme-toast', '✨ Tema y fondo guardados');
    const [saved] = await library(page);
    assert.match(saved.id, /^lib-\d+$/);
    assert.equal(await storageItem(page, 'app-theme'), saved.id);
    assert.equal(await storageItem(page, 'last-stable-theme'), saved.id);
    assert.deepEqual(JSON.parse(await storageItem(page, 'last-stable-colors')), saved.colors);
    // No module runs on the next page: only the boot script can have coloured it.
    await page.route(/\.js$|\.mjs$/, (route) => (route.request().url().includes('/js/boot/') ? route.continue() : route.abort()));
    await page.goto(env.url('home.html'));
    const colours = await page.evaluate(() => ({
      bg: getComputedStyle(document.documentElement).getPropertyValue('--color-bg').trim(),
      accent: getComputedStyle(document.documentElement).getPropertyValue('--color-accent').trim(),
      body: getComputedStyle(document.body).backgroundColor,
      probe: (() => { const s = document.createElement('i'); s.style.color = JSON.parse(localStorage.getItem('custom-theme-data'))['--color-bg']; document.body.append(s); return getComputedStyle(s).color; })(),
    }));
    assert.equal(colours.bg, saved.colors['--color-bg']);
    assert.equal(colours.accent, saved.colors['--color-accent']);
    assert.equal(colours.body, colours.probe);
    await page.evaluate(() => document.body.classList.remove('is-booting'));
    await env.screenshot(page, 'themes-next-page-first-paint');
    await page.close();
  });

  test('picture picker, background editor and the chat background layer', async () => {
    const page = await openThemes();
    // A 200 × 100 picture: left half red, right half blue.
    const png = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 200; c.height = 100;
      const g = c.getContext('2d');
      g.fillStyle = '#ff0000'; g.fillRect(0, 0, 100, 100);
      g.fillStyle = '#0000ff'; g.fillRect(100, 0, 100, 100);
      return c.toDataURL('image/png').split(',')[1];
    });
    await page.click('#theme-magic-btn');
    await page.setInputFiles('#theme-file', { name: 'fondo.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
    await waitForText(page, '.theme-picker .modal-title', 'Editor de Tema Maestro');
    const pins = await page.$$eval('.theme-pin', (els) => els.map((p) => [p.textContent, p.style.left, p.style.top, p.style.background]));
    assert.deepEqual(pins.map((p) => p.slice(0, 3)), [
      ['BG', '10%', '20%'], ['SRF', '25%', '70%'], ['UI', '40%', '20%'], ['ACC', '55%', '70%'],
      ['TXT', '70%', '20%'], ['TX2', '85%', '70%'], ['BRD', '90%', '20%'],
    ]);
    assert.deepEqual(pins.map((p) => p[3]), ['rgb(255, 0, 0)', 'rgb(255, 0, 0)', 'rgb(255, 0, 0)', 'rgb(0, 0, 255)', 'rgb(0, 0, 255)', 'rgb(0, 0, 255)', 'rgb(0, 0, 255)']);
    // Drag the accent pin onto the red half.
    const box = await page.locator('.theme-pin').nth(3).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x - 80, box.y, { steps: 4 });
    await page.mouse.up();
    await page.click('#theme-picker-save');
    const tried = JSON.parse(await storageItem(page, 'custom-theme-data'));
    assert.equal(tried['--color-bg'], 'rgb(255, 0, 0)');
    assert.equal(tried['--color-accent'], 'rgb(255, 0, 0)');
    assert.equal(await storageItem(page, 'app-theme'), 'custom');
    await page.click('.theme-dialog button:has-text("Sí, configurar fondo")');
    await waitForText(page, '.theme-bg-editor .modal-title', 'Ajuste de Fondo');
    assert.equal(await page.textContent('#theme-bg-percent'), '40%');
    await page.$eval('#theme-bg-darken', (s) => { s.value = '70'; s.dispatchEvent(new Event('input')); });
    await page.click('#theme-bg-scale');
    assert.equal(await page.textContent('#theme-bg-scale'), 'ENCAJAR IMAGEN');
    await page.click('#theme-bg-scale');
    const phone = await page.locator('#theme-bg-phone').boundingBox();
    await page.mouse.move(phone.x + 90, phone.y + 160);
    await page.mouse.down();
    await page.mouse.move(phone.x + 90 + 36, phone.y + 160 - 64, { steps: 3 });
    await page.mouse.up();
    await page.screenshot({ path: 'tests/e2e/artifacts/themes-background-editor.png' });
    await page.click('#theme-bg-save');
    await waitForText(page, '.theme-toast', '📸 Fondo configurado con éxito');
    const settings = JSON.parse(await storageItem(page, 'theme-backgrounds-map')).custom;
    assert.deepEqual({ ...settings, thumbnail: settings.thumbnail.slice(0, 23) }, {
      hasExtraMedia: true, type: 'image', thumbnail: 'data:image/jpeg;base64,', opacity: 0.7, size: 'cover', positionX: 30, positionY: 70,
    });
    // Saving the trial moves the background to the new library entry.
    await page.click('#theme-save-btn');
    await waitForText(page, '.theme-toast', '✨ Tema y fondo guardados');
    const [saved] = await library(page);
    const map = JSON.parse(await storageItem(page, 'theme-backgrounds-map'));
    assert.deepEqual(Object.keys(map), [saved.id]);
    assert.ok(await page.$(`.theme-circle[data-theme-id="${saved.id}"] .theme-circle-bg`));
    const layer = await page.evaluate(async () => {
      const { applyChatBackground } = await import('/js/modules/themes/chatBackground.js');
      const { ThemeMediaDB } = await import('/js/modules/themes/mediaDb.js');
      const custom = await ThemeMediaDB.get('custom');
      const el = await applyChatBackground();
      const medium = el.querySelector('.chat-bg-medium');
      return {
        customBlob: custom ?? null,
        position: el.style.position, size: medium.style.backgroundSize, at: medium.style.backgroundPosition,
        image: medium.style.backgroundImage.slice(0, 10), shade: el.querySelector('.chat-bg-shade').style.opacity,
      };
    });
    assert.deepEqual(layer, { customBlob: null, position: 'fixed', size: 'cover', at: '30% 70%', image: 'url("blob:', shade: '0.7' });
    // The chat page's boot script puts the layer in place on its own (the page's modules held back).
    await page.route(/\/js\/(app|platform|modules\/(pages|controllers|chat))/, (route) => route.abort());
    await page.goto(env.url('chat.html'));
    await page.waitForSelector('body > .chat-bg-layer', { state: 'attached' });
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.chat-main')).backgroundColor), 'rgba(0, 0, 0, 0)');
    assert.equal(await page.locator('.chat-bg-layer').count(), 1);
    await page.close();
  });

  test('chat background layer: older image form, video settings, nothing without settings', async () => {
    const page = await openThemes();
    const dot = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
    const shown = await page.evaluate(async (dot) => {
      const { applyChatBackground } = await import('/js/modules/themes/chatBackground.js');
      const { ThemeMediaDB } = await import('/js/modules/themes/mediaDb.js');
      await ThemeMediaDB.put('lib-v', new Blob([new Uint8Array(16)], { type: 'video/mp4' }));
      localStorage.setItem('theme-backgrounds-map', JSON.stringify({
        green: { image: dot, opacity: 5, size: 'contain', positionX: 'x', positionY: 140 },
        'lib-v': { hasExtraMedia: true, type: 'video', opacity: 0.3, size: 'cover', positionX: 10, positionY: 90 },
      }));
      const describe = (layer) => {
        if (!layer) return null;
        const m = layer.querySelector('.chat-bg-medium');
        return {
          tag: m.tagName, image: m.style.backgroundImage.slice(0, 16), size: m.style.backgroundSize || m.style.objectFit,
          at: m.style.backgroundPosition || m.style.objectPosition, shade: layer.querySelector('.chat-bg-shade').style.opacity,
          video: m.tagName === 'VIDEO' ? [m.muted, m.loop, m.autoplay, m.playsInline, m.src.startsWith('blob:')] : null,
        };
      };
      const image = describe(await applyChatBackground('green'));
      const video = describe(await applyChatBackground('lib-v'));
      const none = await applyChatBackground('rose');
      return { image, video, none, layers: document.querySelectorAll('.chat-bg-layer').length };
    }, dot);
    assert.deepEqual(shown, {
      image: { tag: 'DIV', image: 'url("data:image/', size: 'contain', at: '50% 100%', shade: '0.9', video: null },
      video: { tag: 'VIDEO', image: '', size: 'cover', at: '10% 90%', shade: '0.3', video: [true, true, true, true, true] },
      none: null,
      layers: 1,
    });
    await page.close();
  });

  test('screenshots of the page in each built-in palette, dark and light', async () => {
    for (const mode of ['dark', 'light']) {
      for (const theme of ['purple', 'green', 'rose', 'blue']) {
        const page = await openThemes({ 'app-theme': theme, 'app-mode': mode, 'app-theme-library': [entry('lib-9')] });
        assert.equal(await page.textContent('#theme-mode-btn'), mode === 'dark' ? '☀️' : '🌙');
        await page.waitForTimeout(600); // let the 0.5 s colour fade settle before the picture
        await env.screenshot(page, `themes-${theme}-${mode}`);
        await page.close();
      }
    }
  });
});
