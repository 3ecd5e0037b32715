// A background video the web view cannot decode is converted by the shipped ffmpeg engine to a
// 2-second, 320 px wide H.264 clip. The engine needs a cross-origin isolated page (as in the
// desktop host), so the test serves the pages with the isolation headers.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, storageItem, waitForText } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
let user;

async function isolatedPage() {
  const page = await env.newPage();
  await page.route(/\.html$/, async (route) => {
    const response = await route.fetch();
    await route.fulfill({
      response,
      headers: { ...response.headers(), 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' },
    });
  });
  return page;
}

/** A 3-second 640 × 360 MPEG-4 Part 2 video in AVI, which the web view does not play. */
async function undecodableVideo(page) {
  const base64 = await page.evaluate(async () => {
    await new Promise((resolve) => {
      const s = document.createElement('script');
      s.src = '/libs/ffmpeg/ffmpeg.min.js';
      s.onload = resolve;
      document.head.append(s);
    });
    const ffmpeg = FFmpeg.createFFmpeg({ corePath: `${location.origin}/libs/ffmpeg/ffmpeg-core.js`, log: false });
    await ffmpeg.load();
    await ffmpeg.run('-f', 'lavfi', '-i', 'testsrc=size=640x360:rate=10', '-t', '3', '-c:v', 'mpeg4', 'src.avi');
    const data = ffmpeg.FS('readFile', 'src.avi');
    ffmpeg.exit();
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

describe('background video conversion', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    user = await env.server.registerUser();
  });
  after(() => env?.stop());

  test('an undecodable video ends as a 2-second, 320 px clip used as the chat background', async () => {
    const page = await isolatedPage();
    await env.seedStorage(page, { authToken: user.token });
    await page.goto(env.url('themes.html'));
    await page.waitForSelector('#theme-add');
    const video = await undecodableVideo(page);
    const toasts = [];
    await page.exposeFunction('recordToast', (text) => toasts.push(text));
    await page.evaluate(() => new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('theme-toast')) window.recordToast(n.textContent);
    }).observe(document.body, { childList: true }));

    await page.click('#theme-magic-btn');
    await page.setInputFiles('#theme-file', { name: 'fondo.avi', mimeType: 'video/x-msvideo', buffer: video });
    await page.waitForSelector('.theme-picker', { timeout: 120_000 });
    assert.deepEqual(toasts.slice(0, 2), ['🎬 Procesando video...', '🎞️ Optimizando video...']);
    // The picker shows the converted clip's frame at its own size.
    assert.deepEqual(await page.$eval('.theme-picker-canvas', (c) => [c.width, c.height]), [320, 180]);
    await page.click('#theme-picker-save');
    await page.click('.theme-dialog button:has-text("Sí, configurar fondo")');
    await page.click('#theme-bg-save');
    await waitForText(page, '.theme-toast', '📸 Fondo configurado con éxito');
    const settings = JSON.parse(await storageItem(page, 'theme-backgrounds-map')).custom;
    assert.equal(settings.type, 'video');
    assert.match(settings.thumbnail, /^data:image\/jpeg;base64,/);
    const stored = await page.evaluate(async () => {
      const { ThemeMediaDB } = await import('/js/modules/themes/mediaDb.js');
      const blob = await ThemeMediaDB.get('custom');
      const v = document.createElement('video');
      v.muted = true;
      v.src = URL.createObjectURL(blob);
      await new Promise((resolve, reject) => { v.onloadedmetadata = resolve; v.onerror = () => reject(new Error('not playable')); });
      return { type: blob.type, width: v.videoWidth, height: v.videoHeight, duration: v.duration };
    });
    assert.equal(stored.type, 'video/mp4');
    assert.deepEqual([stored.width, stored.height], [320, 180]);
    assert.ok(Math.abs(stored.duration - 2) < 0.15, `duration ${stored.duration}`);
    await page.close();
  });
});
