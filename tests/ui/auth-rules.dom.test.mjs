// Password rule and its live feedback (with the real Spanish texts), the ban screen's countdown
// and query reading, and the shell's entry-page destinations.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, serveSharedFiles, importFresh } from './helpers/dom.mjs';

installDom();
globalThis.fetch = serveSharedFiles().fetch;
const i18n = await import('../../shared/js/modules/i18n/engine.js');
const rule = await importFresh('js/modules/auth/passwordRule.js');
const feedback = await import('../../shared/js/modules/auth/passwordFeedback.js');
const ban = await importFresh('js/modules/auth/banDetails.js');
const nav = await importFresh('js/modules/navigation.js');

before(() => i18n.loadTranslations('auth'));

describe('password rule', () => {
  test('missing items and meter text, in the page order', () => {
    const cases = [
      ['', 'empty', 'Mínimo 8 caracteres, letra, número y símbolo.'],
      ['abcdefg1', 'weak', 'Te falta:  un símbolo (@$!...)'],
      ['abcdefg1!', 'strong', '✅ Contraseña segura'],
      ['abc', 'weak', 'Te falta:  más de 8 caracteres, un número, un símbolo (@$!...)'],
      ['12345678', 'weak', 'Te falta:  una letra, un símbolo (@$!...)'],
      ['ñññññññ1!', 'weak', 'Te falta:  una letra'],
      ['abcdefg1^', 'weak', 'Te falta:  un símbolo (@$!...)'],
      ['Zz9@Zz9@', 'strong', '✅ Contraseña segura'],
      ['a1&', 'weak', 'Te falta:  más de 8 caracteres'],
    ];
    for (const [password, level, text] of cases) {
      const d = feedback.describePassword(password);
      assert.deepEqual([d.level, d.text], [level, text], password);
    }
  });

  test('the rule needs the repetition equal and not empty', () => {
    const cases = [
      ['abcdefg1!', 'abcdefg1!', true],
      ['abcdefg1!', '', false],
      ['abcdefg1!', 'abcdefg1?', false],
      ['abcdefg1', 'abcdefg1', false],
    ];
    for (const [password, repeat, want] of cases) assert.equal(rule.passwordRuleHolds(password, repeat), want, `${password}/${repeat}`);
  });

  test('the feedback follows every keystroke of either field', () => {
    document.body.innerHTML = `<input id="p"><input id="r"><span id="bar"></span><span id="help"></span><span id="match" hidden></span>`;
    const $ = (id) => document.getElementById(id);
    const holds = [];
    feedback.bindPasswordFeedback({ password: $('p'), repeat: $('r'), bar: $('bar'), help: $('help'), match: $('match'), onChange: (h) => holds.push(h) });
    const type = (id, value) => {
      $(id).value = value;
      $(id).dispatchEvent(new window.Event('input'));
    };
    type('p', 'abcdefg1');
    assert.deepEqual([$('bar').dataset.level, $('help').dataset.tone, $('match').hidden], ['weak', 'warning', true]);
    type('r', 'abc');
    assert.deepEqual([$('match').hidden, $('match').textContent, $('match').dataset.tone], [false, '❌ Las contraseñas no coinciden', 'error']);
    type('p', 'abcdefg1!');
    type('r', 'abcdefg1!');
    assert.deepEqual([$('bar').dataset.level, $('match').textContent], ['strong', '✅ Las contraseñas coinciden']);
    type('r', '');
    assert.equal($('match').hidden, true);
    assert.deepEqual(holds, [false, false, false, true, false]);
  });
});

describe('ban details', () => {
  test('remaining time as the countdown shows it', () => {
    const S = 1000;
    const cases = [
      [90 * S, '1m 30s'], [26 * 3600 * S, '1d 2h'], [(3 * 3600 + 5 * 60 + 59) * S, '3h 5m'], [9.9 * S, '9s'],
      [59 * 60 * S + 59 * S, '59m 59s'], [86400 * S, '1d 0h'], [0, 'Disponible ahora'], [-5 * S, 'Disponible ahora'],
    ];
    for (const [ms, want] of cases) assert.equal(ban.formatRemaining(ms), want, String(ms));
  });

  test('query reading with defaults', () => {
    const cases = [
      ['?permanent=1&reason=', { permanent: true, reason: 'No se especificó un motivo.', until: null }],
      ['?permanent=0', { permanent: false, reason: 'No se especificó un motivo.', until: null }],
      ['?permanent=true&reason=spam', { permanent: false, reason: 'spam', until: null }],
      ['?permanent=0&reason=a%3Cb&until=2030-01-02T03:04:05Z', { permanent: false, reason: 'a<b', until: '2030-01-02T03:04:05.000Z' }],
      ['?until=not-a-date', { permanent: false, reason: 'No se especificó un motivo.', until: null }],
      ['?until=1893456000000', { permanent: false, reason: 'No se especificó un motivo.', until: '2030-01-01T00:00:00.000Z' }],
    ];
    for (const [search, want] of cases) {
      const got = ban.banFromQuery(search);
      assert.deepEqual({ ...got, until: got.until?.toISOString() ?? null }, want, search);
    }
  });
});

describe('entry-page routing', () => {
  test('destinations of a signed-in user', () => {
    const cases = [
      [null, 'home.html'], ['', 'home.html'], ['index.html', 'home.html'], ['register.html?x=1', 'home.html'],
      ['chat.html?userId=4', '/chat.html?userId=4'], ['/shop.html', '/shop.html'],
      ['//evil.example/x', 'home.html'], ['https://evil.example/', 'home.html'], ['javascript:alert(1)', 'home.html'], ['/\\evil.example', 'home.html'],
    ];
    for (const [last, want] of cases) assert.equal(nav.entryDestination(last), want, String(last));
  });

  test('page names and namespaces', () => {
    const cases = [['/', 'index', 'index'], ['/index.html', 'index', 'index'], ['/register.html', 'register', 'register'], ['/chat_list.html', 'chat_list', 'chat_list'], ['/missions.html', 'missions', 'home']];
    for (const [path, name, ns] of cases) {
      assert.equal(nav.pageNameOf(path), name, path);
      assert.equal(nav.namespaceOf(name), ns, path);
    }
    assert.deepEqual(['/', '/x/', '/index.html?a', '/register.html', '/home.html'].map(nav.isEntryPage), [true, true, true, true, false]);
  });
});
