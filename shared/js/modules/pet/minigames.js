// The mini-game overlay: one run at a time on a 308 × 240 board, its score, time bar and result.
import { gameById } from './games/index.js';
import { createRun } from './games/run.js';
import { BOARD_WIDTH, BOARD_HEIGHT } from './games/common.js';
import { tr } from './texts.js';

const BOARD_SCALE = 1.5;

export function createMinigames({ doc = globalThis.document, win = globalThis, random, sounds, onResult }) {
  const overlay = doc.getElementById('game-overlay');
  const canvas = doc.getElementById('game-canvas');
  const title = doc.getElementById('game-title');
  const score = doc.getElementById('game-score');
  const end = doc.getElementById('game-end');
  const endText = doc.getElementById('game-end-text');
  const ctx = canvas.getContext('2d');
  let run = null;
  let lastId = null;
  let shownScore = null;

  const ratio = (win.devicePixelRatio || 1) * BOARD_SCALE;
  canvas.width = Math.round(BOARD_WIDTH * ratio);
  canvas.height = Math.round(BOARD_HEIGHT * ratio);

  const emit = (event) => {
    if (event.type === 'tone') sounds.tone({ freq: event.freq, type: 'sine', duration: 0.1, volume: 0.1 });
    else sounds.play(event.name);
  };

  function boardPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - rect.left) / rect.width) * BOARD_WIDTH,
      y: ((event.clientY - rect.top) / rect.height) * BOARD_HEIGHT,
    };
  }

  function showScore() {
    if (shownScore === run.game.score) return;
    shownScore = run.game.score;
    score.textContent = tr('game_score', { score: shownScore });
  }

  function drawTimeBar(timeLeft, duration) {
    const share = timeLeft / duration;
    ctx.fillStyle = 'rgba(0, 0, 0, 0.12)';
    ctx.fillRect(0, 0, BOARD_WIDTH, 6);
    ctx.fillStyle = share > 0.3 ? '#5fc27e' : '#ef6f6c';
    ctx.fillRect(0, 0, BOARD_WIDTH * share, 6);
    ctx.fillStyle = 'rgba(40, 30, 60, 0.75)';
    ctx.font = '600 14px system-ui, sans-serif';
    ctx.textAlign = 'right';
    ctx.textBaseline = 'top';
    ctx.fillText(`⏱️ ${Math.ceil(timeLeft)}`, BOARD_WIDTH - 8, 12);
  }

  function draw() {
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const sky = ctx.createLinearGradient(0, 0, 0, BOARD_HEIGHT);
    sky.addColorStop(0, '#bfe6ff');
    sky.addColorStop(1, '#f4fbff');
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, BOARD_WIDTH, BOARD_HEIGHT);
    run.game.draw(ctx, { tapToStart: tr('game_tap_to_start') });
    if (run.timeLeft !== null) drawTimeBar(run.timeLeft, run.definition.duration);
  }

  function finish(result) {
    endText.textContent = tr('game_end_text', { score: result.score, coins: result.coins });
    end.hidden = false;
    const rect = canvas.getBoundingClientRect();
    onResult(result, { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 });
  }

  const minigames = {
    get isOpen() {
      return run !== null;
    },
    open(id) {
      const definition = gameById(id);
      if (!definition) throw new Error(`unknown mini-game: ${id}`);
      run?.close();
      run = createRun(definition, { random, emit });
      lastId = id;
      shownScore = null;
      title.textContent = tr(definition.title);
      end.hidden = true;
      overlay.hidden = false;
      showScore();
      draw();
    },
    close() {
      run?.close();
      run = null;
      overlay.hidden = true;
    },
    restart() {
      if (lastId) minigames.open(lastId);
    },
    frame(dt) {
      if (!run || run.state === 'closed') return;
      if (run.state === 'ended') return;
      const result = run.step(dt);
      showScore();
      draw();
      if (result) finish(result);
    },
  };

  canvas.addEventListener('pointerdown', (event) => {
    if (!run) return;
    event.preventDefault();
    const { x, y } = boardPoint(event);
    run.pointerDown(x, y);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!run) return;
    const { x, y } = boardPoint(event);
    run.pointerMove(x, y);
  });
  doc.addEventListener('keydown', (event) => {
    if (!run) return;
    if (event.key === 'Escape') minigames.close();
    else if (event.key === ' ' && run.definition.keyTap && run.state === 'running') {
      event.preventDefault();
      run.pointerDown(0, 0);
    }
  });

  return minigames;
}
