// The mini-games by id.
import clicker from './clicker.js';
import catchGame from './catch.js';
import dodge from './dodge.js';
import flappy from './flappy.js';

export const GAMES = [clicker, catchGame, dodge, flappy];
export const gameById = (id) => GAMES.find((game) => game.id === id) || null;
