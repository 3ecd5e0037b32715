// Bubble theme ids and parsing; adapted and random palettes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom();
const engine = await importFresh('js/modules/ui/themeEngine.js');
const palette = await importFresh('js/modules/themes/palette.js');

describe('getThemeId', () => {
  // Expected ids worked out separately from the formula over UTF-16 code units.
  const cases = [
    [{ a: 1 }, 'thnumd4y'],
    [{ bg: '#ff0000', radius: '20px' }, 'thbi6tuu'],
    [{ particles: { count: 3, content: '🔥' } }, 'thxp4v5q'],
    [{}, 'th31e'],
  ];
  for (const [theme, id] of cases) test(`${JSON.stringify(theme)} → ${id}`, () => assert.equal(engine.getThemeId(theme), id));
  test('equal JSON texts share one id; key order makes another theme', () => {
    assert.equal(engine.getThemeId({ bg: 'red', text: 'blue' }), engine.getThemeId(JSON.parse('{"bg":"red","text":"blue"}')));
    assert.notEqual(engine.getThemeId({ bg: 'red', text: 'blue' }), engine.getThemeId({ text: 'blue', bg: 'red' }));
  });
});

describe('parseTheme', () => {
  const object = { bg: '#111' };
  const cases = [
    ['JSON text', '{"bg":"#111","radius":"9px"}', { bg: '#111', radius: '9px' }],
    ['object unchanged', object, object],
    ['empty text', '', null],
    ['null', null, null],
    ['undefined', undefined, null],
    ['invalid JSON', '{bg:', null],
    ['JSON that is not an object', '42', null],
  ];
  for (const [name, raw, expected] of cases) {
    test(name, () => {
      const result = engine.parseTheme(raw);
      if (expected === object) assert.equal(result, object);
      else assert.deepEqual(result, expected);
    });
  }
});

describe('getAdaptedPalette', () => {
  // Accent #8A2BE2 is hsl(271, 76%, 53%).
  const source = { '--color-bg': '#000000', '--color-accent': '#8A2BE2' };
  test('dark palette from the accent', () => {
    assert.deepEqual(palette.getAdaptedPalette(source, 'dark'), {
      '--color-bg': 'hsl(271, 30%, 5%)', '--color-surface': 'hsl(271, 25%, 10%)', '--color-ui': 'hsl(271, 20%, 16%)',
      '--color-accent': 'hsl(271, 76%, 65%)', '--color-text': 'hsl(271, 15%, 96%)',
      '--color-text-secondary': 'hsl(271, 15%, 75%)', '--color-border': 'hsl(271, 20%, 22%)',
    });
  });
  test('light palette from the accent', () => {
    assert.deepEqual(palette.getAdaptedPalette(source, 'light'), {
      '--color-bg': 'hsl(271, 15%, 96%)', '--color-surface': '#ffffff', '--color-ui': 'hsl(271, 20%, 90%)',
      '--color-accent': 'hsl(271, 76%, 50%)', '--color-text': 'hsl(271, 76%, 12%)',
      '--color-text-secondary': 'hsl(271, 30%, 35%)', '--color-border': 'hsl(271, 15%, 85%)',
    });
  });
  test('accent read from hsl() and rgb() forms; a low saturation is raised in dark mode', () => {
    assert.equal(palette.getAdaptedPalette({ '--color-accent': 'hsl(120, 10%, 40%)' }, 'dark')['--color-accent'], 'hsl(120, 70%, 65%)');
    assert.equal(palette.getAdaptedPalette({ '--color-accent': 'rgb(255, 0, 0)' }, 'light')['--color-accent'], 'hsl(0, 100%, 50%)');
  });
  test('own mode follows the background lightness', () => {
    for (const [bg, mode] of [['#000000', 'dark'], ['#ffffff', 'light'], ['hsl(10, 20%, 96%)', 'light'], ['rgb(128,128,128)', 'light'], ['hsl(0,0%,50%)', 'dark'], ['nonsense', 'dark']]) {
      assert.equal(palette.paletteMode({ '--color-bg': bg }), mode, bg);
    }
  });
});

describe('generateRandomPalette', () => {
  function seeded(seed) {
    let s = seed >>> 0;
    return () => ((s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  }
  const numbers = (text) => text.match(/-?[\d.]+/g).map(Number);
  for (const mode of ['dark', 'light']) {
    test(`${mode}: every draw within its ranges`, () => {
      for (let seed = 1; seed <= 300; seed++) {
        const p = palette.generateRandomPalette(mode, seeded(seed));
        const [hue, sat, L] = numbers(p['--color-bg']);
        assert.ok(hue >= 0 && hue <= 360 && Number.isInteger(hue), p['--color-bg']);
        const [accentHue] = numbers(p['--color-accent']);
        assert.ok(accentHue >= 0 && accentHue < 360);
        const diff = ((accentHue - hue) % 360 + 360) % 360;
        assert.ok(diff === 180 || diff <= 30 || diff >= 330, `accent ${accentHue} vs ${hue}`);
        if (mode === 'dark') {
          assert.ok(sat >= 30 && sat <= 60 && L >= 2 && L <= 5, p['--color-bg']);
          assert.deepEqual(numbers(p['--color-surface']), [hue, sat - 10, L + 6]);
          assert.deepEqual(numbers(p['--color-ui']), [hue, sat - 15, L + 12]);
          assert.deepEqual(numbers(p['--color-accent']).slice(1), [85, 65]);
        } else {
          assert.ok(sat === 20 && L >= 95 && L <= 98, p['--color-bg']);
          assert.equal(p['--color-surface'], '#ffffff');
          assert.deepEqual(numbers(p['--color-ui']), [hue, 25, L - 8]);
          assert.deepEqual(numbers(p['--color-accent']).slice(1), [75, 50]);
        }
      }
    });
  }
  test('complementary accents happen and the extremes of the ranges are reached', () => {
    const seen = { complement: 0, L: new Set() };
    for (let seed = 1; seed <= 400; seed++) {
      const p = palette.generateRandomPalette('dark', seeded(seed));
      const [hue, , L] = numbers(p['--color-bg']);
      if (numbers(p['--color-accent'])[0] === (hue + 180) % 360) seen.complement++;
      seen.L.add(L);
    }
    assert.ok(seen.complement > 60 && seen.complement < 200, String(seen.complement));
    assert.deepEqual([...seen.L].sort(), [2, 3, 4, 5]);
  });
});

describe('toHex', () => {
  for (const [input, out] of [['rgb(138, 43, 226)', '#8A2BE2'], ['#abcdef', '#ABCDEF'], ['rgba(0, 0, 0, 0)', '#000000'], ['', '#000000'], ['red', '#000000']]) {
    test(`${input || '(empty)'} → ${out}`, () => assert.equal(palette.toHex(input), out));
  }
});
