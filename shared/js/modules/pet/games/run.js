// One run of a mini-game: steps it, stops it at its time limit and reports its end exactly once.
import { gameReward, earnsGamer } from '../rules.js';
import { BOARD_WIDTH, BOARD_HEIGHT } from './common.js';

export function createRun(definition, { random, emit }) {
  const game = definition.create({ random, emit, width: BOARD_WIDTH, height: BOARD_HEIGHT });
  let time = 0;
  let state = 'running'; // running → ended | closed

  return {
    definition,
    game,
    get state() {
      return state;
    },
    get timeLeft() {
      return definition.duration ? Math.max(0, definition.duration - time) : null;
    },
    // Returns the result { score, coins, gamer } on the step that ends the run, otherwise null.
    step(dt) {
      if (state !== 'running') return null;
      time += dt;
      game.step(dt);
      if (definition.duration && time >= definition.duration) game.over = true;
      if (!game.over) return null;
      state = 'ended';
      return { score: game.score, coins: gameReward(game.score), gamer: earnsGamer(game.score) };
    },
    pointerMove(x, y) {
      if (state === 'running') game.pointerMove(x, y);
    },
    pointerDown(x, y) {
      if (state === 'running') game.pointerDown(x, y);
    },
    close() {
      if (state === 'running') state = 'closed';
    },
  };
}
