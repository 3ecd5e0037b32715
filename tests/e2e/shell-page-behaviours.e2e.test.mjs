// Behaviours the shell gives every page, in Chromium on the real server's pages: the native-feel
// guard against real mouse selection, right clicks and image drags; the scroll-bar auto-hide; and
// avatar frames laid out around real avatars.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { startBrowserEnv, missingRequirement, chromiumPath, CHROMIUM_ARGS, WAIT_TIMEOUT_MS } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
let user;

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const FIXTURE = `
  <p id="plain" style="font-size:24px">Un texto que no se selecciona</p>
  <p id="copyable" class="allow-select" style="font-size:24px">Un texto que sí se copia</p>
  <div id="editor" contenteditable="true" style="font-size:24px">Un texto que se edita</div>
  <input id="field" value="Un campo con texto" style="font-size:24px;width:320px">
  <img id="photo" src="${PIXEL}" style="width:60px;height:60px">
  <a id="link" href="#"><img id="link-photo" src="${PIXEL}" style="width:60px;height:60px"></a>
  <div id="scroller" style="height:80px;overflow:auto"><div style="height:800px">largo</div></div>`;

/** home.html of a signed-in user with the fixture added to its main area. */
async function openHome(query = '') {
  const page = await env.newPage();
  await env.seedStorage(page, { authToken: user.token });
  await page.goto(env.url(`home.html${query}`));
  await page.waitForFunction(() => !document.body.classList.contains('is-booting') && document.querySelector('#app-chrome')?.children.length);
  await page.evaluate((html) => {
    const box = document.createElement('section');
    box.id = 'fixture';
    box.innerHTML = html;
    document.querySelector('main').prepend(box);
    window.defaults = [];
    // Registered on the window, so it runs after the shell's listeners on the document.
    for (const type of ['contextmenu', 'selectstart', 'dragstart']) {
      window.addEventListener(type, (e) => {
        const target = e.target.nodeType === 1 ? e.target : e.target.parentElement;
        window.defaults.push(`${type}@${target.id}:${e.defaultPrevented ? 'blocked' : 'kept'}`);
      });
    }
  }, FIXTURE);
  return page;
}

async function dragAcross(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.move(box.x + 4, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 4, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
}

const selected = (page) => page.evaluate(() => String(getSelection()));
const fieldSelection = (page) => page.$eval('#field', (f) => f.selectionEnd - f.selectionStart);
const events = (page) => page.evaluate(() => window.defaults.splice(0));

describe('page behaviours in Chromium', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    user = await env.server.registerUser();
  });
  after(() => env?.stop());

  test('the mouse selects text only where it may be copied or edited', async () => {
    const page = await openHome();
    await dragAcross(page, '#plain');
    assert.equal(await selected(page), '');
    for (const id of ['copyable', 'editor']) {
      await dragAcross(page, `#${id}`);
      assert.ok((await selected(page)).length > 5, `text of #${id} is selected`);
    }
    await dragAcross(page, '#field');
    assert.ok((await fieldSelection(page)) > 5, 'text of the field is selected');
    await page.close();
  });

  test('right clicks and image drags: blocked on plain content, kept where they belong', async () => {
    const page = await openHome();
    await events(page);
    for (const id of ['plain', 'copyable', 'field', 'link']) await page.click(`#${id}`, { button: 'right' });
    const clicks = (await events(page)).filter((e) => e.startsWith('contextmenu'));
    assert.deepEqual(clicks, ['contextmenu@plain:blocked', 'contextmenu@copyable:kept', 'contextmenu@field:kept', 'contextmenu@link-photo:kept']);
    for (const id of ['photo', 'link-photo']) {
      const box = await page.locator(`#${id}`).boundingBox();
      await page.mouse.move(box.x + 30, box.y + 30);
      await page.mouse.down();
      await page.mouse.move(box.x + 200, box.y + 200, { steps: 8 });
      await page.mouse.up();
    }
    const drags = (await events(page)).filter((e) => e.startsWith('dragstart'));
    assert.deepEqual(drags, ['dragstart@photo:blocked', 'dragstart@link-photo:kept']);
    await page.close();
  });

  test('debug mode (?debug=1) leaves the browser its defaults and marks the root', async () => {
    const page = await openHome('?debug=1');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('debug-native-feel')), true);
    await dragAcross(page, '#plain');
    assert.ok((await selected(page)).length > 5);
    await events(page);
    await page.click('#plain', { button: 'right' });
    assert.deepEqual((await events(page)).filter((e) => e.startsWith('contextmenu')), ['contextmenu@plain:kept']);
    await page.close();
  });

  test('scrolling an inner box shows the scroll bars until the page is still again', async () => {
    // Scroll bars are drawn only without the automation's default of hiding them.
    const browser = await chromium.launch({ executablePath: chromiumPath(), args: CHROMIUM_ARGS, ignoreDefaultArgs: ['--hide-scrollbars'] });
    try {
      const page = await browser.newPage();
      page.setDefaultTimeout(WAIT_TIMEOUT_MS);
      await page.goto(env.url('css/themes.css'));
      await page.evaluate((token) => { localStorage.setItem('authToken', token); localStorage.setItem('app-lang', 'es'); }, user.token);
      await page.goto(env.url('home.html'));
      await page.waitForFunction(() => !document.body.classList.contains('is-booting'));
      await page.evaluate((html) => document.querySelector('main').insertAdjacentHTML('afterbegin', html), FIXTURE);
      const box = await page.locator('#scroller').boundingBox();
      const gutter = await page.$eval('#scroller', (s) => s.offsetWidth - s.clientWidth);
      assert.ok(gutter > 0, 'the box has a scroll bar');
      // The colours seen in the scroll bar's strip: one (the track) while hidden, more with a thumb.
      const barColours = async () => {
        const png = await page.screenshot({ clip: { x: box.x + box.width - gutter, y: box.y, width: gutter, height: box.height } });
        return page.evaluate(async (b64) => {
          const img = new Image();
          img.src = `data:image/png;base64,${b64}`;
          await img.decode();
          const canvas = document.createElement('canvas');
          canvas.width = img.width;
          canvas.height = img.height;
          const g = canvas.getContext('2d');
          g.drawImage(img, 0, 0);
          const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
          const colours = new Set();
          for (let i = 0; i < data.length; i += 4) colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
          return colours.size;
        }, png.toString('base64'));
      };
      assert.equal(await barColours(), 1, 'no thumb while still');
      await page.hover('#scroller');
      await page.mouse.wheel(0, 200);
      await page.waitForFunction(() => document.documentElement.classList.contains('is-scrolling'));
      // Keeps the page "scrolling" while the strip is captured, however slow the capture.
      await page.evaluate(() => { window.keepScrolling = setInterval(() => document.getElementById('scroller').dispatchEvent(new WheelEvent('wheel', { bubbles: true })), 50); });
      assert.ok((await barColours()) > 1, 'the thumb shows while scrolling');
      await page.evaluate(() => clearInterval(window.keepScrolling));
      await page.waitForFunction(() => !document.documentElement.classList.contains('is-scrolling'));
      assert.equal(await barColours(), 1, 'no thumb once still again');
      assert.ok(await page.$eval('#scroller', (s) => s.scrollTop > 0));
    } finally {
      await browser.close();
    }
  });

  test('avatar frames sit centred 10 px larger over avatars, also ones first drawn hidden, and let clicks through', async () => {
    const page = await openHome();
    const layout = await page.evaluate(async (pixel) => {
      const make = (cls, size) => {
        const img = document.createElement('img');
        img.className = cls;
        img.src = pixel;
        img.style.cssText = `width:${size}px;height:${size}px;border-radius:50%`;
        img.setAttribute('data-frame-url', pixel);
        return img;
      };
      const shown = make('member-avatar', 40);
      const hiddenBox = document.createElement('div');
      hiddenBox.hidden = true;
      const later = make('search-result-avatar', 56);
      hiddenBox.append(later);
      document.querySelector('#fixture').append(shown, hiddenBox);
      const framed = (img) => img.parentElement.classList.contains('avatar-frame-wrap');
      while (!framed(shown) || !framed(later)) await new Promise((r) => requestAnimationFrame(r));
      hiddenBox.hidden = false;
      const measure = (img) => {
        const a = img.getBoundingClientRect();
        const f = img.parentElement.querySelector('.avatar-frame').getBoundingClientRect();
        const hit = document.elementFromPoint(a.x + a.width / 2, a.y + a.height / 2);
        return {
          extra: [Math.round(f.width - a.width), Math.round(f.height - a.height)],
          centreOffset: [Math.round(f.x + f.width / 2 - (a.x + a.width / 2)), Math.round(f.y + f.height / 2 - (a.y + a.height / 2))],
          hitsAvatar: hit === img,
        };
      };
      return { shown: measure(shown), later: measure(later) };
    }, PIXEL);
    const expected = { extra: [10, 10], centreOffset: [0, 0], hitsAvatar: true };
    assert.deepEqual(layout.shown, expected);
    assert.deepEqual(layout.later, expected);
    await page.close();
  });
});
