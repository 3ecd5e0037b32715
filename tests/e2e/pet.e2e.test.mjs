// The pet page in Chromium: naming, feeding, the shop across a reload, a mini-game to its end,
// needs and coins over time, and screenshots by day and by night. The page makes no request to
// the backend, so a small static server for the interface folder is all it needs. The page's
// clock is Playwright's fake clock, so timers and animation frames run only when a test says so.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, mkdir } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const UI = join(ROOT, 'shared');
const ARTIFACTS = join(ROOT, 'tests', 'e2e', 'artifacts');
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
};
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
const NOON = new Date('2025-06-02T13:00:00Z');

let server;
let origin;
let browser;

function serveInterface(request, response) {
  const path = normalize(join(UI, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
  if (!path.startsWith(UI + sep)) {
    response.writeHead(403).end();
    return;
  }
  readFile(path).then(
    (body) => response.writeHead(200, { 'content-type': TYPES[extname(path)] || 'application/octet-stream' }).end(body),
    () => response.writeHead(404).end(),
  );
}

before(async () => {
  server = createServer(serveInterface);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM_BIN || '/usr/bin/chromium', args: CHROMIUM_ARGS });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
});

// A fresh browser context (empty storage) with the language pinned, the fake clock installed and,
// when given, a saved game in place before the page's first load.
async function openPet({ lang = 'es', save, time = NOON, viewport = { width: 1280, height: 800 }, init } = {}) {
  // reduced motion: the sky's fades are instant, so screenshots show the final scene
  const context = await browser.newContext({ viewport, timezoneId: 'UTC', locale: 'es-ES', reducedMotion: 'reduce' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(({ lang, save }) => {
    localStorage.setItem('app-lang', lang);
    if (save && !sessionStorage.getItem('seeded')) {
      localStorage.setItem('ravuzo_save', JSON.stringify(save));
      sessionStorage.setItem('seeded', '1');
    }
  }, { lang, save });
  if (init) await page.addInitScript(...[init].flat());
  // the installed clock runs until paused: start it a little earlier so the pause lands on `time`
  await page.clock.install({ time: time.getTime() - 10_000 });
  await page.clock.pauseAt(time);
  await page.goto(`${origin}/pet.html`);
  await page.waitForFunction(() => typeof window.giveFood === 'function');
  return { page, errors, close: () => context.close() };
}

const saved = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ravuzo_save')));
const coins = async (page) => Number(await page.locator('#coins').textContent());
const needValue = async (page, need) => Number(await page.locator(`.need[data-need="${need}"] .need-value`).textContent());
// Every achievement already earned, so that no reward or toast interferes with what a test counts.
const ALL_ACHIEVEMENTS = ['first', 'named', 'hugger', 'clean', 'sleepy', 'fed', 'shopper', 'gamer'];

// Speech recognition needs a microphone and an online service, so the voice tests replace the
// web view's recogniser and synthesiser with scripted ones: window.__speech says what the user
// "says" (or which error the recogniser reports) and records what Ravuzo speaks.
function scriptedSpeech() {
  const speech = { said: '', error: null, failStart: false, spoken: [] };
  window.__speech = speech;
  class ScriptedRecognition {
    start() {
      if (speech.failStart) throw new Error('busy');
      setTimeout(() => {
        this.onstart?.();
        if (speech.error) {
          this.onerror?.({ error: speech.error });
        } else {
          const result = (transcript, isFinal) => Object.assign([{ transcript }], { isFinal });
          this.onresult?.({ resultIndex: 0, results: [result(speech.said.slice(0, 3), false)] });
          this.onresult?.({ resultIndex: 0, results: [result(speech.said, true)] });
        }
        this.onend?.();
      }, 20);
    }
    stop() {}
  }
  window.SpeechRecognition = ScriptedRecognition;
  window.webkitSpeechRecognition = ScriptedRecognition;
  const synth = {
    speaking: false,
    cancel() {},
    getVoices: () => [{ lang: 'en-US', name: 'en' }, { lang: 'es-ES', name: 'es' }],
    speak(utterance) {
      speech.spoken.push({ text: utterance.text, pitch: utterance.pitch, rate: utterance.rate, voice: utterance.voice?.name });
      utterance.onstart?.();
      setTimeout(() => utterance.onend?.(), 500);
    },
  };
  Object.defineProperty(window, 'speechSynthesis', { configurable: true, get: () => synth });
  window.SpeechSynthesisUtterance = class ScriptedUtterance {
    constructor(text) {
      this.text = text;
    }
  };
}

function withoutSpeech(parts) {
  if (parts.includes('recognition')) {
    delete window.SpeechRecognition;
    delete window.webkitSpeechRecognition;
  }
  if (parts.includes('synthesis')) Object.defineProperty(window, 'speechSynthesis', { configurable: true, get: () => undefined });
}

// Makes the page believe it was hidden or shown again, as a minimised window would.
function setVisibility(page, state) {
  return page.evaluate((state) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

describe('pet page', () => {
  test('a first visit asks the name and greets with it', async () => {
    const cases = [
      { lang: 'es', typed: 'Ana', greeting: '¡Hola, Ana! 👋', speech: '¡Hola, Ana! Soy Ravuzo 🫧❤️', name: 'Ana' },
      { lang: 'es', typed: '   ', greeting: '¡Hola, Amigo! 👋', speech: '¡Hola, Amigo! Soy Ravuzo 🫧❤️', name: 'Amigo' },
      { lang: 'en', typed: ' Zoë ', greeting: 'Hi, Zoë! 👋', speech: "Hi, Zoë! I'm Ravuzo 🫧❤️", name: 'Zoë' },
    ];
    for (const { lang, typed, greeting, speech, name } of cases) {
      const { page, errors, close } = await openPet({ lang });
      assert.equal(await page.locator('#welcome').isVisible(), false, 'the dialog waits a moment');
      await page.clock.runFor(700);
      await page.locator('#welcome-name').fill(typed);
      await page.locator('#welcome-name').press('Enter');
      assert.equal(await page.locator('#welcome').isVisible(), false);
      assert.equal(await page.locator('#greeting').textContent(), greeting);
      assert.equal(await page.locator('#bubble').textContent(), speech);
      const state = await saved(page);
      assert.equal(state.playerName, name);
      assert.deepEqual(state.achievements, ['named']);
      assert.equal(state.coins, 110, 'the naming achievement pays 10 coins');
      assert.deepEqual(errors, []);
      await close();
    }
  });

  test('a returning player is greeted by name without the dialog and welcomed with an achievement', async () => {
    const { page, close } = await openPet({ save: { playerName: 'Ana' } });
    await page.clock.runFor(1000);
    assert.equal(await page.locator('#welcome').isVisible(), false);
    assert.equal(await page.locator('#greeting').textContent(), '¡Hola, Ana! 👋');
    assert.equal(await page.locator('#bubble').textContent(), '¡Hola de nuevo, Ana! 💕');
    assert.deepEqual((await saved(page)).achievements, []);
    await page.clock.runFor(1100);
    assert.deepEqual((await saved(page)).achievements, ['first']);
    assert.equal(await coins(page), 110);
    assert.match(await page.locator('.toast').textContent(), /🏆.*¡Bienvenido!.*Primera vez con Ravuzo.*\+10/);
    await close();
  });

  test('feeding pays and fills the bar; without coins only the bubble changes', async () => {
    const { page, close } = await openPet({
      save: { playerName: 'Ana', coins: 7, stats: { hunger: 40, happy: 50, energy: 50 }, achievements: ['first'] },
    });
    await page.locator('.tab[data-tab="food"]').click();
    await page.locator('[data-food="pizza"]').click();
    assert.equal(await needValue(page, 'hunger'), 70);
    assert.equal(await needValue(page, 'happy'), 65);
    assert.equal(await needValue(page, 'energy'), 60);
    assert.equal(await page.locator('.need[data-need="hunger"] .fill').evaluate((fill) => fill.style.width), '70%');
    assert.equal(await page.locator('#bubble').textContent(), '¡Pizza! ¡Yum! 😋🍕');
    assert.equal(await coins(page), 7 - 5 + 10, 'pizza costs 5; the first meal earns "fed"');
    assert.match(await page.locator('.toast').textContent(), /¡A comer!/);

    await page.locator('[data-food="pizza"]').click();
    await page.locator('[data-food="pizza"]').click();
    assert.equal(await coins(page), 2);
    assert.equal(await needValue(page, 'hunger'), 100, 'capped at 100');
    const before = await saved(page);
    for (const food of ['pizza', 'burger']) {
      await page.locator(`[data-food="${food}"]`).click();
      assert.equal(await page.locator('#bubble').textContent(), '¡No hay monedas! 💸', food);
      assert.deepEqual((await saved(page)).stats, before.stats, food);
      assert.equal(await coins(page), 2, food);
    }
    await close();
  });

  test('care actions, touches and colours change the needs, the words and the achievements', async () => {
    const stats = { hunger: 40, sleep: 40, hygiene: 40, happy: 40, energy: 40 };
    const { page, errors, close } = await openPet({ save: { playerName: 'Ana', coins: 0, stats, achievements: ['first'] } });
    const speechTap = ['¡Auch! 😤', '¡Oye! 😡', '¡Para ya! 😠'];
    const cases = [
      { act: 'doBrush', says: ['¡Qué limpio me dejas! 🪥✨'], gains: { hygiene: 20, happy: 5 } },
      { act: 'doTickle', says: ['¡Jajaja! ¡Para! 😂'], gains: { happy: 12 } },
      { act: 'doHug', says: ['¡Te quiero mucho! 🤗💕'], gains: { happy: 15 }, earns: 'hugger' },
      { act: 'doBath', says: ['¡Splash! 💦 ¡Qué frío!'], gains: { hygiene: 40, happy: 10 }, earns: 'clean' },
      { act: 'doTap', says: speechTap, gains: {} },
      { act: 'doHug', says: ['¡Te quiero mucho! 🤗💕'], gains: { happy: 15 } },
      { act: 'doSleep', says: ['Zzz... 😴'], gains: {}, earns: 'sleepy' },
    ];
    for (const { act, says, gains, earns } of cases) {
      const before = await saved(page);
      await page.locator(`.action[data-act="${act}"]`).click();
      const after = await saved(page);
      assert.ok(says.includes(await page.locator('#bubble').textContent()), act);
      for (const [need, value] of Object.entries(after.stats)) {
        assert.equal(value, Math.min(100, before.stats[need] + (gains[need] ?? 0)), `${act} ${need}`);
      }
      assert.deepEqual(after.achievements, earns ? [...before.achievements, earns] : before.achievements, act);
      assert.equal(after.coins, before.coins + (earns ? 10 : 0), act);
    }
    await page.locator('.action[data-act="doWakeUp"]').click();

    const canvas = await page.locator('#pet-canvas').boundingBox();
    const touch = (x, y) => page.mouse.click(canvas.x + (x / 300) * canvas.width, canvas.y + (y / 300) * canvas.height);
    let happy = (await saved(page)).stats.happy;
    await touch(10, 10);
    assert.equal((await saved(page)).stats.happy, happy, 'a touch beside the pet only makes it jump');
    happy = Math.min(100, happy + 8);
    await touch(150, 170);
    assert.equal((await saved(page)).stats.happy, happy, 'petting adds 8 happiness');
    assert.ok(['¡Me gusta! 💕', '¡Aww! ❤️', '¡Más! 🥰'].includes(await page.locator('#bubble').textContent()));

    await page.locator('.tab[data-tab="style"]').click();
    await page.locator('.swatch[data-arg="#c3b1e1"]').click();
    assert.equal(await page.locator('#bubble').textContent(), '¡Nuevo look! 🎨😍');
    assert.deepEqual(await page.locator('.swatch.active').evaluateAll((dots) => dots.map((dot) => dot.dataset.arg2)), ['#a090c0']);
    const { blobColor, blobShadow } = await saved(page);
    assert.deepEqual([blobColor, blobShadow], ['#c3b1e1', '#a090c0']);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a purchase is worn and survives a reload', async () => {
    const { page, close } = await openPet({ save: { playerName: 'Ana', coins: 100, achievements: ['first'] } });
    await page.locator('.tab[data-tab="shop"]').click();
    await page.locator('[data-item="crown"]').click();
    assert.equal(await page.locator('#bubble').textContent(), '¡Comprado! 🛍️🎉');
    assert.equal(await coins(page), 100 - 80 + 10);
    await page.locator('[data-item="tophat"]').click();
    assert.equal(await page.locator('#bubble').textContent(), '¡Sin monedas! 💸');

    await page.reload();
    await page.waitForFunction(() => typeof window.giveFood === 'function');
    await page.locator('.tab[data-tab="shop"]').click();
    assert.equal(await page.locator('[data-item="crown"] .item-price').textContent(), '✓ Puesto');
    assert.equal(await page.locator('[data-item="tophat"] .item-price').textContent(), '🪙 50');
    assert.equal(await coins(page), 30);
    assert.deepEqual((await saved(page)).equippedItems, { hat: 'crown' });

    await page.locator('[data-item="crown"]').click();
    assert.equal(await page.locator('#bubble').textContent(), 'Me lo quité 😊');
    assert.equal(await page.locator('[data-item="crown"] .item-price').textContent(), 'Usar');
    await close();
  });

  test('a mini-game runs to its end once and pays; closing one pays nothing', async () => {
    const { page, close } = await openPet({ save: { playerName: 'Ana', coins: 0, achievements: ['first'] } });
    await page.locator('.tab[data-tab="play"]').click();
    await page.locator('[data-game="clicker"]').click();
    assert.equal(await page.locator('#game-title').textContent(), '👆 Clicker Rápido');
    await page.clock.runFor(3000);
    await page.locator('[data-act="closeMinigame"]').click();
    assert.equal(await page.locator('#game-overlay').isVisible(), false);
    assert.equal(await coins(page), 0);

    await page.locator('[data-game="flappy"]').click();
    assert.equal(await page.locator('#game-score').textContent(), 'Puntos: 0');
    await page.locator('#game-canvas').click();
    await page.clock.runFor(4000);
    assert.equal(await page.locator('#game-end').isVisible(), true);
    assert.equal(await page.locator('#game-end-text').textContent(), 'Puntuación: 0 | +3🪙 monedas!');
    await page.clock.runFor(2000);
    assert.equal(await coins(page), 3, 'the reward is paid once');

    await page.locator('[data-act="restartMinigame"]').click();
    assert.equal(await page.locator('#game-end').isVisible(), false);
    assert.equal(await page.locator('#game-title').textContent(), '🐦 Flappy');
    await close();
  });

  test('needs fall and coins arrive with time, and asleep the needs fall slower', async () => {
    const stats = { hunger: 50, sleep: 50, hygiene: 50, happy: 50, energy: 50 };
    const { page, close } = await openPet({ save: { playerName: 'Ana', coins: 0, stats, achievements: ALL_ACHIEVEMENTS } });
    await page.clock.runFor(10_000);
    let state = await saved(page);
    assert.ok(Math.abs(state.stats.hunger - 49.6) < 1e-6, `hunger ${state.stats.hunger}`);
    assert.equal(state.coins, 1);

    await page.locator('[data-act="doSleep"]').click();
    assert.equal(await page.locator('body').getAttribute('class'), 'pet-page asleep');
    await page.clock.runFor(10_000);
    state = await saved(page);
    assert.ok(Math.abs(state.stats.hunger - 49.56) < 1e-6, `asleep hunger ${state.stats.hunger}`);
    assert.ok(Math.abs(state.stats.sleep - (49.7 + 10 * 0.497)) < 1e-6, `asleep sleep ${state.stats.sleep}`);
    assert.equal(state.coins, 1, 'no coins while asleep');

    await page.locator('[data-act="doBath"]').click();
    assert.equal(await page.locator('#bubble').textContent(), 'Zzz... 😴');
    assert.ok(Math.abs((await saved(page)).stats.hygiene - state.stats.hygiene) < 1e-6, 'a bath while asleep does nothing');
    await page.locator('[data-act="doWakeUp"]').click();
    assert.equal(await page.locator('#bubble').textContent(), '¡Buenos días! ☀️😊');
    await close();
  });

  test('the voice panel listens, answers and speaks, and reports recogniser errors', async () => {
    const { page, close } = await openPet({ save: { playerName: 'Ana', achievements: ALL_ACHIEVEMENTS }, init: scriptedSpeech });
    await page.locator('#mic-fab').click();
    assert.equal(await page.locator('#voice-status').textContent(), 'Presiona 🎤 para hablar — Ravuzo repetirá lo que digas');
    const listen = async (speech) => {
      await page.evaluate((speech) => Object.assign(window.__speech, { error: null, failStart: false }, speech), speech);
      await page.locator('#voice-mic').click();
      await page.clock.runFor(400);
    };

    const answers = [
      ['Hola Ravuzo', '¡Hola! Estoy muy feliz de hablar contigo.', 1.9, 1.1],
      ['hola ravuzo', 'Ya me lo habías dicho hace un momento, ¿tienes amnesia? 😂', 1.7, 1.1],
      ['estoy triste', 'Oh... no estés así. Aquí estoy yo para animarte. ¿Quieres un abrazo?', 1.7, 1.1],
    ];
    for (const [said, answer, pitch, rate] of answers) {
      await listen({ said });
      assert.equal(await page.locator('#voice-transcript').textContent(), `✅ ${said}`);
      assert.equal(await page.locator('#bubble').textContent(), answer);
      const spoken = await page.evaluate(() => window.__speech.spoken.at(-1));
      assert.deepEqual(spoken, { text: answer, pitch, rate, voice: 'es' }, said);
      assert.equal(await page.locator('#voice-status').textContent(), '🗣️ Ravuzo está hablando...');
      await page.clock.runFor(600);
      assert.equal(await page.locator('#voice-status').textContent(), 'Presiona 🎤 para hablar de nuevo');
    }

    const failures = [
      [{ error: 'not-allowed' }, '🚫 Permiso de micrófono denegado'],
      [{ error: 'no-speech' }, '🤷 No escuché nada, intenta de nuevo'],
      [{ error: 'network' }, '📡 Error de red'],
      [{ error: 'aborted' }, 'Presiona 🎤 para hablar'],
      [{ error: 'audio-capture' }, 'Error: audio-capture'],
      [{ failStart: true }, '⚠️ No se pudo iniciar el micrófono'],
    ];
    for (const [speech, status] of failures) {
      await listen(speech);
      assert.equal(await page.locator('#voice-status').textContent(), status, JSON.stringify(speech));
    }
    await listen({ said: 'el cielo es azul' });
    assert.match(await page.locator('#bubble').textContent(), /el cielo es azul|escucharte/);
    await page.locator('[data-act="closeVoice"]').click();
    assert.equal(await page.locator('#voice-panel').isVisible(), false);
    await close();
  });

  test('without speech facilities the voice panel says what is missing', async () => {
    const cases = [
      [['recognition'], '⚠️ Sin micrófono. Solo TTS disponible.'],
      [['recognition', 'synthesis'], '⚠️ Tu navegador no soporta voz. Usa Chrome.'],
    ];
    for (const [missing, status] of cases) {
      const { page, errors, close } = await openPet({ save: { playerName: 'Ana' }, init: [withoutSpeech, missing] });
      await page.locator('[data-act="openVoice"]').first().click();
      assert.equal(await page.locator('#voice-status').textContent(), status);
      await page.locator('#voice-mic').click();
      assert.equal(await page.locator('#voice-status').textContent(), '⚠️ Usa Chrome para el micrófono');
      assert.deepEqual(errors, []);
      await close();
    }
  });

  test('a hidden page draws nothing, and its needs catch up when it is shown again', async () => {
    const countFrames = () => {
      window.__frames = 0;
      const clear = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function countedClear(...args) {
        if (this.canvas.id === 'pet-canvas') window.__frames += 1;
        return clear.apply(this, args);
      };
    };
    const stats = { hunger: 50, sleep: 50, hygiene: 50, happy: 50, energy: 50 };
    const { page, close } = await openPet({ save: { playerName: 'Ana', coins: 0, stats, achievements: ALL_ACHIEVEMENTS }, init: countFrames });
    const frames = () => page.evaluate(() => window.__frames);
    await page.clock.runFor(1000);
    assert.ok(await frames() > 30, 'the pet is animated while visible');

    await setVisibility(page, 'hidden');
    const hiddenFrom = await frames();
    await page.clock.runFor(60_000);
    assert.equal(await frames(), hiddenFrom, 'no frame is drawn while hidden');
    assert.ok(Math.abs((await saved(page)).stats.hunger - (50 - 61 * 0.04)) < 1e-6, 'needs keep counting');
    assert.equal(await needValue(page, 'hunger'), 50, 'the bars wait for the page to be seen');
    assert.equal(await coins(page), 0);

    await setVisibility(page, 'visible');
    assert.equal(await needValue(page, 'hunger'), 48);
    assert.equal(await coins(page), 6, 'a coin for every 10 s awake');
    await page.clock.runFor(500);
    assert.ok(await frames() > hiddenFrom, 'animation resumes');
    await close();
  });

  test('day and night follow the local hour (screenshots)', async () => {
    await mkdir(ARTIFACTS, { recursive: true });
    const cases = [
      { time: NOON, phase: 'day', clock: '13:00' },
      { time: new Date('2025-06-02T22:30:00Z'), phase: 'night', clock: '22:30' },
      { time: new Date('2025-06-02T07:15:00Z'), phase: 'dawn', clock: '07:15' },
      { time: new Date('2025-06-02T18:45:00Z'), phase: 'sunset', clock: '18:45', viewport: { width: 900, height: 600 } },
    ];
    for (const { time, phase, clock, viewport } of cases) {
      const { page, errors, close } = await openPet({
        time, viewport, save: { playerName: 'Ana', equippedItems: { hat: 'crown' }, ownedItems: ['crown'], achievements: ALL_ACHIEVEMENTS },
      });
      assert.equal(await page.locator('body').getAttribute('data-phase'), phase);
      assert.equal(await page.locator('#clock').textContent(), clock);
      await page.clock.runFor(1500);
      await page.screenshot({ path: join(ARTIFACTS, `pet-${phase}.png`) });
      assert.deepEqual(errors, []);
      await close();
    }
  });
});
