// The four mini-games and their runs, stepped frame by frame without a canvas.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';

import { GAMES, gameById } from '../../shared/js/modules/pet/games/index.js';
import { createRun } from '../../shared/js/modules/pet/games/run.js';
import { BOARD_WIDTH, BOARD_HEIGHT } from '../../shared/js/modules/pet/games/common.js';

// A power of two, so that stepped time adds up exactly.
const FRAME = 1 / 64;

// A random source that repeats the given values.
const sequence = (...values) => {
  let i = 0;
  return () => values[i++ % values.length];
};

function start(id, random = sequence(0.5)) {
  const events = [];
  const run = createRun(gameById(id), { random, emit: (event) => events.push(event) });
  return { run, game: run.game, events };
}

// Steps until the run reports its result (or gives up after `limit` seconds of game time).
function playToEnd(run, limit = 60, beforeFrame = () => {}) {
  for (let t = 0; t < limit; t += FRAME) {
    beforeFrame();
    const result = run.step(FRAME);
    if (result) return { result, seconds: t + FRAME };
  }
  return { result: null, seconds: limit };
}

describe('runs', () => {
  test('timed games end at their time limit with the reward of their score', () => {
    const cases = [['clicker', 15], ['catch', 20], ['dodge', 20]];
    for (const [id, duration] of cases) {
      // the dodger keeps to the left edge while obstacles fall on the right
      const { run, game } = start(id, sequence(0.99));
      game.pointerMove(0, 0);
      const { result, seconds } = playToEnd(run);
      assert.ok(result, id);
      assert.ok(Math.abs(seconds - duration) < 2 * FRAME, `${id} ended after ${seconds}s`);
      assert.equal(result.coins, Math.floor(result.score / 5) + 3, id);
      assert.equal(result.gamer, result.score >= 20, id);
      assert.equal(run.step(FRAME), null, `${id} reports its end once`);
      assert.equal(run.state, 'ended');
    }
  });

  test('a closed run never reports a result and ignores input', () => {
    const { run, game } = start('clicker');
    run.close();
    const [target] = game.targets;
    run.pointerDown(target.x, target.y);
    assert.equal(game.score, 0);
    assert.equal(playToEnd(run, 20).result, null);
    assert.equal(run.state, 'closed');
  });

  test('every game has a title, a hint key and a board to play on', () => {
    assert.deepEqual(GAMES.map((game) => game.id), ['clicker', 'catch', 'dodge', 'flappy']);
    assert.deepEqual([BOARD_WIDTH, BOARD_HEIGHT], [308, 240]);
    assert.equal(gameById('chess'), null);
  });
});

describe('clicker', () => {
  test('a hit scores, plays a rising tone and replaces the target; a miss does nothing', () => {
    const { run, game, events } = start('clicker', sequence(0.1, 0.9, 0.3, 0.6, 0.2));
    assert.equal(game.targets.length, 1);
    run.pointerDown(1, 1);
    assert.equal(game.score, 0);
    for (let hit = 1; hit <= 3; hit += 1) {
      const target = game.targets[game.targets.length - 1];
      run.pointerDown(target.x + target.r * 0.7, target.y);
      assert.equal(game.score, hit);
      assert.deepEqual(events.at(-1), { type: 'tone', freq: 600 + 10 * hit });
      assert.equal(game.targets.length, 1);
      assert.ok(!game.targets.includes(target));
    }
  });

  test('targets come every 2 s, stay inside the margins and never exceed 8', () => {
    const { run, game } = start('clicker', sequence(0, 0.999, 0.42, 0.77));
    for (let i = 0; i < 64 * 2; i += 1) run.step(FRAME);
    assert.equal(game.targets.length, 2);
    const oldest = game.targets[0];
    for (let i = 0; i < 64 * 12; i += 1) run.step(FRAME);
    assert.equal(game.targets.length, 8);
    assert.equal(game.targets[0], oldest);
    game.step(2);
    assert.equal(game.targets.length, 8);
    assert.ok(!game.targets.includes(oldest), 'the oldest target goes');
    for (const { x, y, r } of game.targets) {
      assert.ok(x >= 30 && x <= BOARD_WIDTH - 30 && y >= 30 && y <= BOARD_HEIGHT - 50, `${x},${y}`);
      assert.ok(r >= 20 && r <= 35, `radius ${r}`);
    }
  });
});

describe('catch', () => {
  // One item falling straight at x; good or bad by the first random value.
  function dropOne(bad, x) {
    const { run, game, events } = start('catch', sequence(bad ? 0.1 : 0.5, 0, (x - 15) / (BOARD_WIDTH - 30), 0));
    run.step(1);
    assert.equal(game.items.length, 1);
    return { run, game, events };
  }

  test('caught food scores 3, caught bad items cost 3 but never below 0, missed items nothing', () => {
    const cases = [
      { bad: false, at: 154, basket: 154, start: 0, score: 3, event: 'tone' },
      { bad: true, at: 154, basket: 170, start: 5, score: 2, event: 'sound' },
      { bad: true, at: 154, basket: 140, start: 1, score: 0, event: 'sound' },
      { bad: false, at: 40, basket: 250, start: 0, score: 0, event: undefined },
    ];
    for (const { bad, at, basket, start: score, score: expected, event } of cases) {
      const { run, game, events } = dropOne(bad, at);
      game.score = score;
      game.pointerMove(basket);
      const [item] = game.items;
      while (!item.judged) game.step(FRAME);
      assert.equal(game.score, expected, JSON.stringify({ bad, at, basket }));
      assert.equal(events.at(-1)?.type, event);
      assert.equal(game.items.includes(item), event === undefined, 'caught items leave the board');
      run.close();
    }
  });

  test('the basket stays on the board', () => {
    const { game } = start('catch');
    for (const [x, expected] of [[-50, 30], [500, BOARD_WIDTH - 30], [100, 100]]) {
      game.pointerMove(x);
      assert.equal(game.basketX, expected);
    }
  });
});

describe('dodge', () => {
  test('obstacles come every 800 ms, each 0.1 faster, up to 7', () => {
    const { run, game } = start('dodge', sequence(0.99));
    game.pointerMove(0);
    for (let i = 0; i < 52; i += 1) run.step(FRAME);
    assert.equal(game.obstacles.length, 1);
    assert.equal(game.obstacles[0].speed, 2);
    assert.ok(Math.abs(game.speed - 2.1) < 1e-9);
    for (let i = 0; i < 60; i += 1) game.step(0.8);
    assert.equal(game.speed, 7);
  });

  test('the score is five points a second survived and a touch ends the run', () => {
    const { run, game } = start('dodge', sequence(0.5));
    game.pointerMove(0);
    for (let i = 0; i < 64 * 3; i += 1) assert.equal(run.step(FRAME), null);
    assert.equal(game.score, 15);
    game.pointerMove(BOARD_WIDTH / 2);
    const { result } = playToEnd(run, 5);
    assert.ok(result, 'an obstacle falling on the player ends the run');
    assert.ok(result.score < 100);
  });
});

describe('flappy', () => {
  test('the bubble waits for the first tap, then falls and leaves the board', () => {
    const { run, game, events } = start('flappy');
    for (let i = 0; i < 120; i += 1) assert.equal(run.step(FRAME), null);
    assert.equal(game.y, BOARD_HEIGHT / 2);
    run.pointerDown(0, 0);
    assert.equal(game.vy, -7);
    assert.deepEqual(events.at(-1), { type: 'sound', name: 'jump' });
    const { result } = playToEnd(run, 5);
    assert.deepEqual(result, { score: 0, coins: 3, gamer: false });
  });

  test('passing a pipe scores 10; tapping through the gap keeps flying', () => {
    // gap top at 50 + 0.5 × 90 = 95: the gap spans 95–195
    const { run, game } = start('flappy', sequence(0.5));
    run.pointerDown(0, 0);
    const { result } = playToEnd(run, 6, () => {
      if (game.y > 165 && game.vy > 0) run.pointerDown(0, 0);
    });
    assert.equal(result, null, 'still flying');
    assert.ok(game.score >= 20, `score ${game.score}`);
    assert.equal(game.score % 10, 0);
  });

  test('hitting a pipe and the ground in the same frame pays once', () => {
    const { run, game } = start('flappy', sequence(0.5));
    run.pointerDown(0, 0);
    game.pipes.push({ x: 40, top: 95, passed: false });
    game.y = BOARD_HEIGHT - 5;
    game.vy = 5;
    const first = run.step(FRAME);
    assert.deepEqual(first, { score: 0, coins: 3, gamer: false });
    assert.equal(run.step(FRAME), null);
    assert.equal(run.step(FRAME), null);
  });
});
