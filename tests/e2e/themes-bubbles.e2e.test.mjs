// Bubble themes in Chromium: injection once per id, conditional backgrounds, and confinement of
// hostile style rules that arrive inside other users' messages.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement } from './helpers/browser.mjs';

const skip = missingRequirement();
let env;
let page;
const remoteRequests = [];

// Two bubbles with a sibling paragraph between them, in a page of the interface's origin.
const FIXTURE = `<!DOCTYPE html><html><head><style>.message-bubble { width: 120px; height: 40px; background: rgb(0, 0, 255); }</style></head><body style="margin:0;background:rgb(0,0,0)">
  <div id="list" style="padding:200px 300px">
    <div id="b1" class="message-bubble">uno</div>
    <p id="sibling">hola</p>
    <div id="b2" class="message-bubble">dos</div>
  </div></body></html>`;

async function freshFixture() {
  await page.goto(env.url('css/themes.css'));
  await page.setContent(FIXTURE);
}

/** Injects `theme` into both bubbles and returns what the page then shows. */
function inject(theme) {
  return page.evaluate(async (theme) => {
    const engine = await import('/js/modules/ui/themeEngine.js');
    const id = engine.injectDynamicTheme(theme);
    for (const el of document.querySelectorAll('.message-bubble')) el.classList.add(`bubble-${id}`, 'is-received');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const b1 = document.getElementById('b1');
    return {
      id,
      styles: document.querySelectorAll(`style[id="style-${id}"]`).length,
      css: document.getElementById(`style-${id}`).textContent,
      bubbleBg: getComputedStyle(b1).backgroundColor,
      bubbleImage: getComputedStyle(b1).backgroundImage,
      bodyBg: getComputedStyle(document.body).backgroundColor,
      siblingShown: getComputedStyle(document.getElementById('sibling')).display !== 'none',
    };
  }, theme);
}

describe('bubble themes', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    page = await env.newPage();
    page.on('request', (req) => { if (!req.url().startsWith(env.server.origin)) remoteRequests.push(req.url()); });
  });
  after(() => env?.stop());

  test('two identical themes share one id and one style element', async () => {
    await freshFixture();
    const first = await inject({ bg: 'rgb(255, 0, 0)', particles: { count: 2, content: '🔥' } });
    const second = await inject(JSON.parse(JSON.stringify({ bg: 'rgb(255, 0, 0)', particles: { count: 2, content: '🔥' } })));
    assert.equal(first.id, second.id);
    assert.equal(second.styles, 1);
    assert.equal(await page.evaluate(() => document.head.querySelectorAll('style[id^="style-"]').length), 1);
    assert.equal(first.bubbleBg, 'rgb(255, 0, 0)');
    // A group author's avatar hangs 45 px left of its bubble: the confinement leaves it visible.
    const avatarHit = await page.evaluate(() => {
      const avatar = document.createElement('span');
      avatar.id = 'avatar';
      avatar.style.cssText = 'position:absolute;left:-45px;top:0;width:36px;height:36px;background:rgb(0,200,0)';
      document.getElementById('b1').appendChild(avatar);
      const r = avatar.getBoundingClientRect();
      return document.elementFromPoint(r.x + 18, r.y + 18)?.id;
    });
    assert.equal(avatarHit, 'avatar');
  });

  test('backgrounds: only style_rules set one; sent/received only when given', async () => {
    const cases = [
      ['style_rules background wins over bg', { bg: 'rgb(255, 0, 0)', style_rules: '.bubble-ID { background: rgb(0, 128, 0); }' }, 'rgb(0, 128, 0)'],
      ['only style_rules: no background of its own', { style_rules: '.bubble-ID { background-image: linear-gradient(red, blue); }' }, 'rgb(0, 0, 255)'],
      ['no colours: the chat colour stays', { radius: '4px' }, 'rgb(0, 0, 255)'],
      ['received colour for a received bubble', { sent_bg: 'rgb(1, 2, 3)', received_bg: 'rgb(4, 5, 6)' }, 'rgb(4, 5, 6)'],
    ];
    for (const [name, theme, expected] of cases) {
      await freshFixture();
      const shown = await inject(theme);
      assert.equal(shown.bubbleBg, expected, name);
      if (!theme.bg && !theme.sent_bg && !theme.received_bg) assert.doesNotMatch(shown.css.split('\n')[0], /background/, name);
    }
  });

  test('hostile rules have no effect outside their bubble and load nothing remote', async () => {
    await freshFixture();
    const hostile = {
      style_rules: [
        '@import url("http://evil.invalid/x.css");',
        'body, .bubble-ID { background: rgb(255, 0, 0) !important; }',
        '.bubble-ID ~ p, .bubble-ID + p { display: none !important; }',
        '.bubble-ID::after { content: ""; position: fixed; inset: 0; z-index: 99999; background: rgb(255,0,0); }',
        '.bubble-ID::before { content: ""; position: absolute; inset: -2000px; z-index: 99999; background: rgb(255,0,0); }',
        '.bubble-ID { background-image: url("http://evil.invalid/a.png"); contain: none !important; }',
        '@font-face { font-family: x; src: url("http://evil.invalid/f.woff"); }',
        ':root { --color-bg: red; }',
        '.bubble-ID .x { color: rgb(0, 255, 0); animation: spin 1s infinite; }',
      ].join('\n'),
      keyframes: '@keyframes spin { from { background: url("http://evil.invalid/k.png"); } to { opacity: 0.5; } }',
    };
    const shown = await page.evaluate(async (h) => {
      const engine = await import('/js/modules/ui/themeEngine.js');
      const finalId = engine.injectDynamicTheme(h);
      for (const el of document.querySelectorAll('.message-bubble')) el.classList.add(`bubble-${finalId}`, 'is-received');
      const probe = document.createElement('span');
      probe.className = 'x';
      document.getElementById('b1').appendChild(probe);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const b1 = document.getElementById('b1');
      return {
        css: document.getElementById(`style-${finalId}`).textContent,
        bodyBg: getComputedStyle(document.body).backgroundColor,
        rootBg: getComputedStyle(document.documentElement).getPropertyValue('--color-bg').trim(),
        siblingShown: getComputedStyle(document.getElementById('sibling')).display !== 'none',
        bubbleBg: getComputedStyle(b1).backgroundColor,
        bubbleImage: getComputedStyle(b1).backgroundImage,
        contain: getComputedStyle(b1).contain,
        probeColour: getComputedStyle(probe).color,
        probeAnimation: getComputedStyle(probe).animationName,
        cornerHit: document.elementFromPoint(5, 5)?.id,
        farHit: document.elementFromPoint(1200, 780)?.tagName,
      };
    }, hostile);
    assert.notEqual(shown.bodyBg, 'rgb(255, 0, 0)', 'page background untouched');
    assert.notEqual(shown.rootBg, 'red');
    assert.equal(shown.siblingShown, true, 'sibling rules refused');
    assert.equal(shown.bubbleBg, 'rgb(255, 0, 0)', 'the bubble itself takes its colour');
    assert.equal(shown.bubbleImage, 'none', 'remote image refused');
    assert.equal(shown.contain, 'paint');
    assert.equal(shown.cornerHit, 'list', 'no cover over the page corner');
    assert.equal(shown.farHit, 'HTML');
    assert.equal(shown.probeColour, 'rgb(0, 255, 0)', 'rules inside the bubble apply');
    assert.match(shown.probeAnimation, /^spin-th/, 'keyframes are private to the theme');
    assert.doesNotMatch(shown.css, /evil|@import|@font-face/);
    await page.waitForTimeout(200);
    assert.deepEqual(remoteRequests, []);
  });

  test('colour fields cannot break out of their declaration', async () => {
    await freshFixture();
    const shown = await inject({
      bg: 'red; } body { background: rgb(255, 0, 0) } .x {',
      text: 'url(http://evil.invalid/t.png)',
      radius: '8px } #sibling { display: none',
      border: '2px solid rgb(0, 255, 0)',
    });
    assert.equal(shown.bodyBg, 'rgb(0, 0, 0)');
    assert.equal(shown.siblingShown, true);
    assert.equal(shown.bubbleBg, 'rgba(0, 0, 0, 0)', 'an unusable bg falls back to transparent');
    assert.doesNotMatch(shown.css, /evil|#sibling|body/);
    assert.match(shown.css, /border: 2px solid rgb\(0, 255, 0\) !important/);
  });

  test('particles: platform images only, once per bubble', async () => {
    await freshFixture();
    const counts = await page.evaluate(async () => {
      const engine = await import('/js/modules/ui/themeEngine.js');
      const b1 = document.getElementById('b1');
      const b2 = document.getElementById('b2');
      const own = { particles: { count: 3, src: '/assets/images/logo.svg' } };
      const remote = { particles: { count: 2, src: 'http://evil.invalid/p.png' } };
      engine.spawnParticles(b1, own);
      engine.spawnParticles(b1, own);
      engine.spawnParticles(b2, remote);
      return {
        images: b1.querySelectorAll('img.bubble-particle').length,
        remoteImages: b2.querySelectorAll('img').length,
        hearts: [...b2.querySelectorAll('.bubble-particle')].map((p) => p.textContent),
      };
    });
    assert.deepEqual(counts, { images: 3, remoteImages: 0, hearts: ['❤', '❤'] });
  });
});
