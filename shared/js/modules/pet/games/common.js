// Shared pieces of the mini-games: the board size, frame-based speeds and emoji drawing.

export const BOARD_WIDTH = 308;
export const BOARD_HEIGHT = 240;

// Speeds are given per frame of a 60 Hz display; `dt` seconds are that many frames.
export const framesIn = (dt) => dt * 60;

export const clamp = (value, min, max) => Math.min(max, Math.max(min, value));

export { drawEmoji } from '../emoji.js';

// Calls spawn once per whole `every` seconds accumulated in `timer.elapsed`.
export function spawnEvery(timer, dt, every, spawn) {
  timer.elapsed += dt;
  while (timer.elapsed >= every) {
    timer.elapsed -= every;
    spawn();
  }
}
