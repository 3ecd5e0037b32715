// Rules of the pet game: saved state, needs, food, shop, achievements and the small helpers the
// page's timers rely on.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import {
  createState, restoreState, serializeState, decayNeeds, rollWarnings, feed, chooseAccessory,
  accessoryStatus, grantAchievement, applyCare, addCoins, setBodyColor, cleanPlayerName, gameReward,
  earnsGamer, countPeriods, pickRandom, lowNeeds,
} from '../../shared/js/modules/pet/rules.js';
import { ACHIEVEMENTS, ACCESSORIES, FOODS, NEEDS, byId } from '../../shared/js/modules/pet/catalog.js';
import { createMood, setEmotion, currentEmotion } from '../../shared/js/modules/pet/mood.js';
import { skyPhase, formatClock } from '../../shared/js/modules/pet/timeOfDay.js';
import { lighten } from '../../shared/js/modules/pet/color.js';

const near = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} != ${expected}`);
const withStats = (stats, extra = {}) => ({ ...createState(), ...extra, stats: { ...createState().stats, ...stats } });

describe('saved state', () => {
  test('start values', () => {
    assert.deepEqual(createState(), {
      coins: 100,
      playerName: '',
      stats: { hunger: 80, sleep: 80, hygiene: 80, happy: 80, energy: 80 },
      blobColor: '#ff9f7f',
      blobShadow: '#e07060',
      equippedItems: {},
      ownedItems: [],
      achievements: [],
    });
  });

  test('nothing stored or unreadable text gives the start values', () => {
    for (const saved of [null, undefined, '', '{oops', 'null', '[1,2]', '"text"', '42']) {
      assert.deepEqual(restoreState(saved), createState(), `saved: ${saved}`);
    }
  });

  test('a stored state is merged over the start values', () => {
    const restored = restoreState(JSON.stringify({
      coins: 7, playerName: 'Ana', stats: { hunger: 12.5 }, ownedItems: ['crown'],
      equippedItems: { hat: 'crown' }, achievements: ['first'],
    }));
    assert.equal(restored.coins, 7);
    assert.equal(restored.playerName, 'Ana');
    assert.deepEqual(restored.stats, { hunger: 12.5, sleep: 80, hygiene: 80, happy: 80, energy: 80 });
    assert.deepEqual(restored.equippedItems, { hat: 'crown' });
    assert.deepEqual(restored.ownedItems, ['crown']);
    assert.deepEqual(restored.achievements, ['first']);
    assert.equal(restored.blobColor, '#ff9f7f');
  });

  test('fields of the wrong type keep their start values and needs are kept within 0–100', () => {
    const restored = restoreState(JSON.stringify({
      coins: 'lots', playerName: 5, stats: { hunger: 'x', sleep: 250, hygiene: -3, happy: null },
      blobColor: 'red', blobShadow: '#000000', equippedItems: [], ownedItems: 'crown', achievements: [1, 'fed', 'fed'],
    }));
    assert.equal(restored.coins, 100);
    assert.equal(restored.playerName, '');
    assert.deepEqual(restored.stats, { hunger: 80, sleep: 100, hygiene: 0, happy: 80, energy: 80 });
    assert.equal(restored.blobColor, '#ff9f7f');
    assert.equal(restored.blobShadow, '#e07060');
    assert.deepEqual(restored.equippedItems, {});
    assert.deepEqual(restored.ownedItems, []);
    assert.deepEqual(restored.achievements, ['fed']);
  });

  test('a played game survives saving and restoring', () => {
    let state = createState();
    state = chooseAccessory(state, 'cool').state;
    state = feed(state, 'pizza').state;
    state = setBodyColor(state, '#a8e6cf', '#7ec8a0');
    state = grantAchievement({ ...state, playerName: 'Zoë 🫧' }, 'named').state;
    assert.deepEqual(restoreState(serializeState(state)), state);
  });
});

describe('needs', () => {
  test('one second awake and asleep', () => {
    const full = withStats({ hunger: 50, sleep: 50, hygiene: 50, happy: 50, energy: 50 }).stats;
    const cases = [
      { asleep: false, expected: { hunger: 49.96, sleep: 49.97, hygiene: 49.98, happy: 49.975, energy: 49.965 } },
      { asleep: true, expected: { hunger: 49.996, sleep: 50.497, hygiene: 49.998, happy: 49.9975, energy: 50.2965 } },
    ];
    for (const { asleep, expected } of cases) {
      const after = decayNeeds(full, asleep, 1);
      for (const need of NEEDS) near(after[need], expected[need], `${need} asleep=${asleep}`);
    }
  });

  test('needs never leave 0–100, however long the page was away', () => {
    const cases = [
      { stats: { hunger: 0.01, sleep: 0, hygiene: 0, happy: 0.02, energy: 0 }, asleep: false, seconds: 1 },
      { stats: { hunger: 3, sleep: 99.9, hygiene: 1, happy: 2, energy: 99.9 }, asleep: true, seconds: 5 },
      { stats: { hunger: 80, sleep: 80, hygiene: 80, happy: 80, energy: 80 }, asleep: false, seconds: 86400 },
      { stats: { hunger: 80, sleep: 80, hygiene: 80, happy: 80, energy: 80 }, asleep: true, seconds: 86400 },
    ];
    for (const { stats, asleep, seconds } of cases) {
      const after = decayNeeds(stats, asleep, seconds);
      for (const need of NEEDS) {
        assert.ok(after[need] >= 0 && after[need] <= 100, `${need}=${after[need]} after ${seconds}s asleep=${asleep}`);
      }
    }
    assert.deepEqual(decayNeeds(cases[2].stats, false, 86400), { hunger: 0, sleep: 0, hygiene: 0, happy: 0, energy: 0 });
    const slept = decayNeeds(cases[3].stats, true, 86400);
    assert.equal(slept.sleep, 100);
    assert.equal(slept.energy, 100);
  });

  test('several elapsed seconds count like the same number of single seconds', () => {
    let stepwise = createState().stats;
    for (let i = 0; i < 37; i += 1) stepwise = decayNeeds(stepwise, false, 1);
    assert.deepEqual(decayNeeds(createState().stats, false, 37), stepwise);
    assert.deepEqual(decayNeeds(createState().stats, true, 0), createState().stats);
  });

  test('warnings only under 20, by chance, and tiredness only while awake', () => {
    const low = withStats({ hunger: 19, sleep: 19, happy: 19 }).stats;
    const always = () => 0;
    const never = () => 0.5;
    assert.deepEqual(rollWarnings(low, false, always), ['hungry', 'tired', 'sad']);
    assert.deepEqual(rollWarnings(low, true, always), ['hungry', 'sad']);
    assert.deepEqual(rollWarnings(low, false, never), []);
    assert.deepEqual(rollWarnings(withStats({ hunger: 20, sleep: 20, happy: 20 }).stats, false, always), []);
    assert.deepEqual(lowNeeds(withStats({ hygiene: 5, energy: 19.99 }).stats), ['hygiene', 'energy']);
  });

  test('care actions add their gains, capped at 100', () => {
    const cases = [
      ['bath', { hygiene: 90, happy: 60 }], ['brush', { hygiene: 70, happy: 55 }],
      ['tickle', { happy: 62 }], ['hug', { happy: 65 }], ['pet', { happy: 58 }],
    ];
    for (const [action, expected] of cases) {
      const after = applyCare(withStats({ hygiene: 50, happy: 50 }), action).stats;
      for (const [need, value] of Object.entries(expected)) assert.equal(after[need], value, `${action} ${need}`);
    }
    assert.equal(applyCare(withStats({ hygiene: 95 }), 'bath').stats.hygiene, 100);
    assert.throws(() => applyCare(createState(), 'dance'), /unknown care action/);
  });
});

describe('food', () => {
  test('each food costs its price and adds its gains', () => {
    const table = {
      pizza: [5, 30, 15, 10], burger: [5, 35, 10, 15], apple: [2, 15, 8, 20], icecream: [3, 10, 25, 5], soda: [2, 5, 12, 25],
    };
    assert.deepEqual(FOODS.map((food) => food.id).sort(), Object.keys(table).sort());
    for (const [id, [cost, hunger, happy, energy]] of Object.entries(table)) {
      const start = withStats({ hunger: 10, happy: 10, energy: 10 }, { coins: 50 });
      const { ok, state, say } = feed(start, id);
      assert.equal(ok, true, id);
      assert.equal(state.coins, 50 - cost, id);
      assert.deepEqual([state.stats.hunger, state.stats.happy, state.stats.energy], [10 + hunger, 10 + happy, 10 + energy], id);
      assert.equal(say, `food_${id}_text`);
    }
  });

  test('gains are capped at 100 and the last coins can be spent', () => {
    const { ok, state } = feed(withStats({ hunger: 90, happy: 99, energy: 100 }, { coins: 5 }), 'burger');
    assert.equal(ok, true);
    assert.equal(state.coins, 0);
    assert.deepEqual([state.stats.hunger, state.stats.happy, state.stats.energy], [100, 100, 100]);
  });

  test('without enough coins nothing changes', () => {
    const poor = withStats({ hunger: 10 }, { coins: 4 });
    const { ok, state, say } = feed(poor, 'pizza');
    assert.equal(ok, false);
    assert.equal(say, 'no_coins_food');
    assert.deepEqual(state, poor);
    assert.throws(() => feed(poor, 'cake'), /unknown food/);
  });
});

describe('accessory shop', () => {
  test('buying pays, owns and wears the item', () => {
    const { result, state, say } = chooseAccessory(createState(), 'tophat');
    assert.equal(result, 'bought');
    assert.equal(say, 'shop_bought');
    assert.equal(state.coins, 50);
    assert.deepEqual(state.ownedItems, ['tophat']);
    assert.deepEqual(state.equippedItems, { hat: 'tophat' });
  });

  test('one item per category: a new hat replaces the old one, glasses stay', () => {
    let state = { ...createState(), coins: 500 };
    for (const id of ['tophat', 'round', 'crown']) state = chooseAccessory(state, id).state;
    assert.deepEqual(state.equippedItems, { hat: 'crown', glasses: 'round' });
    assert.deepEqual(state.ownedItems, ['tophat', 'round', 'crown']);
    assert.equal(state.coins, 500 - 50 - 40 - 80);
    assert.equal(accessoryStatus(state, byId(ACCESSORIES, 'crown')), 'worn');
    assert.equal(accessoryStatus(state, byId(ACCESSORIES, 'tophat')), 'owned');
    assert.equal(accessoryStatus(state, byId(ACCESSORIES, 'halo')), 'for_sale');

    const rewear = chooseAccessory(state, 'tophat');
    assert.equal(rewear.result, 'worn');
    assert.equal(rewear.say, 'shop_wear');
    assert.equal(rewear.state.coins, state.coins, 'wearing an owned item is free');
    assert.deepEqual(rewear.state.equippedItems, { hat: 'tophat', glasses: 'round' });
  });

  test('choosing the worn item takes it off and keeps it owned', () => {
    const worn = chooseAccessory(createState(), 'heart').state;
    const { result, state, say } = chooseAccessory(worn, 'heart');
    assert.equal(result, 'removed');
    assert.equal(say, 'shop_removed');
    assert.deepEqual(state.equippedItems, {});
    assert.deepEqual(state.ownedItems, ['heart']);
    assert.equal(state.coins, worn.coins);
  });

  test('too few coins changes nothing', () => {
    const poor = { ...createState(), coins: 79 };
    const { result, state, say } = chooseAccessory(poor, 'crown');
    assert.equal(result, 'no_coins');
    assert.equal(say, 'shop_no_coins');
    assert.deepEqual(state, poor);
    assert.throws(() => chooseAccessory(poor, 'cape'), /unknown accessory/);
  });
});

describe('achievements, coins and colours', () => {
  test('each achievement is granted once and pays 10 coins once', () => {
    let state = { ...createState(), coins: 0 };
    for (const { id } of ACHIEVEMENTS) {
      const first = grantAchievement(state, id);
      assert.equal(first.granted, true, id);
      const again = grantAchievement(first.state, id);
      assert.equal(again.granted, false, id);
      assert.equal(again.state.coins, first.state.coins, id);
      state = again.state;
    }
    assert.equal(ACHIEVEMENTS.length, 8);
    assert.equal(state.coins, 80);
    assert.deepEqual(state.achievements, ['first', 'named', 'hugger', 'clean', 'sleepy', 'fed', 'shopper', 'gamer']);
  });

  test('coins never go below zero and must be numbers', () => {
    assert.equal(addCoins({ ...createState(), coins: 2 }, -5).coins, 0);
    assert.equal(addCoins(createState(), 1).coins, 101);
    assert.throws(() => addCoins(createState(), '5'), /coin amount/);
  });

  test('body colours must be #rrggbb', () => {
    const state = setBodyColor(createState(), '#C3B1E1', '#a090c0');
    assert.deepEqual([state.blobColor, state.blobShadow], ['#c3b1e1', '#a090c0']);
    for (const bad of [['red', '#000000'], ['#fff', '#000000'], ['#ffffff', 'url(x)']]) {
      assert.throws(() => setBodyColor(createState(), ...bad), /#rrggbb/);
    }
  });

  test('lighter shades add to each channel and stop at 255', () => {
    const cases = [['#ff9f7f', 40, '#ffc7a7'], ['#000000', 20, '#141414'], ['#e0c070', 25, '#f9d989'], ['#ffffff', 40, '#ffffff']];
    for (const [hex, amount, expected] of cases) assert.equal(lighten(hex, amount), expected);
  });

  test('mini-game rewards', () => {
    const cases = [[0, 3, false], [4, 3, false], [5, 4, false], [19, 6, false], [20, 7, true], [103, 23, true]];
    for (const [score, coins, gamer] of cases) {
      assert.equal(gameReward(score), coins, `score ${score}`);
      assert.equal(earnsGamer(score), gamer, `score ${score}`);
    }
  });

  test('player names are trimmed and cut to 20 characters', () => {
    const cases = [['  Ana  ', 'Ana'], ['', ''], ['    ', ''], ['x'.repeat(25), 'x'.repeat(20)], [null, '']];
    for (const [raw, expected] of cases) assert.equal(cleanPlayerName(raw), expected);
  });
});

describe('time helpers', () => {
  test('emotions return to idle after their duration, to sleeping while asleep', () => {
    const mood = setEmotion('love', 3, 1000);
    const cases = [[3999, false, 'love'], [4000, false, 'idle'], [4000, true, 'sleeping'], [3999, true, 'love']];
    for (const [now, asleep, expected] of cases) assert.equal(currentEmotion(mood, now, asleep), expected, `${now} ${asleep}`);
    assert.equal(currentEmotion(setEmotion('sleeping', Infinity, 0), 1e12, true), 'sleeping');
    assert.equal(currentEmotion(createMood(), 0, false), 'idle');
    assert.throws(() => setEmotion('bored', 1, 0), /unknown emotion/);
  });

  test('day and night by the local hour', () => {
    const expected = {
      0: 'night', 5: 'night', 6: 'dawn', 7: 'dawn', 8: 'day', 12: 'day', 17: 'day', 18: 'sunset', 19: 'sunset', 20: 'night', 23: 'night',
    };
    for (const [hour, phase] of Object.entries(expected)) assert.equal(skyPhase(Number(hour)), phase, `hour ${hour}`);
    assert.equal(formatClock(new Date(2024, 0, 1, 7, 5)), '07:05');
  });

  test('elapsed periods keep their remainder and ignore a clock going back', () => {
    const cases = [
      [[0, 999, 1000], { count: 0, last: 0 }],
      [[0, 3500, 1000], { count: 3, last: 3000 }],
      [[3000, 13000, 10000], { count: 1, last: 13000 }],
      [[5000, 4000, 1000], { count: 0, last: 4000 }],
    ];
    for (const [args, expected] of cases) assert.deepEqual(countPeriods(...args), expected, args.join(' '));
  });

  test('random picks stay inside the list', () => {
    assert.equal(pickRandom(['a', 'b', 'c'], () => 0), 'a');
    assert.equal(pickRandom(['a', 'b', 'c'], () => 0.9999), 'c');
    assert.equal(pickRandom(['a', 'b', 'c'], () => 1), 'c');
    assert.equal(pickRandom([], () => 0.5), undefined);
  });
});
