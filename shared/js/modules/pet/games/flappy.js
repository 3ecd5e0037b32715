// "Flappy": keep the bubble in the air and through the gaps between the pipes.
// The bubble hovers until the first tap so the player is ready when gravity starts.
import { drawEmoji, framesIn, spawnEvery } from './common.js';

const BIRD_X = 50;
const BIRD_RADIUS = 12;
const GRAVITY = 0.5;
const FLAP_SPEED = -7;
const PIPE_WIDTH = 40;
const PIPE_EVERY = 1.5;
const PIPE_SPEED = 2;
const GAP = 100;
const POINTS = 10;

export default {
  id: 'flappy',
  title: 'game_flappy',
  duration: 0,
  keyTap: true,
  create({ random, emit, width, height }) {
    const pipes = [];
    const timer = { elapsed: 0 };
    let hover = 0;

    return {
      score: 0,
      over: false,
      started: false,
      pipes,
      y: height / 2,
      vy: 0,
      step(dt) {
        if (!this.started) {
          hover += dt;
          return;
        }
        const frames = framesIn(dt);
        this.vy += GRAVITY * frames;
        this.y += this.vy * frames;
        spawnEvery(timer, dt, PIPE_EVERY, () => pipes.push({ x: width, top: 50 + random() * 90, passed: false }));
        for (let i = pipes.length - 1; i >= 0; i -= 1) {
          const pipe = pipes[i];
          pipe.x -= PIPE_SPEED * frames;
          if (!pipe.passed && pipe.x + PIPE_WIDTH < BIRD_X - BIRD_RADIUS) {
            pipe.passed = true;
            this.score += POINTS;
            emit({ type: 'tone', freq: 880 });
          }
          if (pipe.x + PIPE_WIDTH < 0) pipes.splice(i, 1);
        }
        if (this.y - BIRD_RADIUS < 0 || this.y + BIRD_RADIUS > height || pipes.some((pipe) => this.hits(pipe))) {
          this.over = true;
        }
      },
      hits(pipe) {
        const overlapsX = BIRD_X + BIRD_RADIUS > pipe.x && BIRD_X - BIRD_RADIUS < pipe.x + PIPE_WIDTH;
        return overlapsX && (this.y - BIRD_RADIUS < pipe.top || this.y + BIRD_RADIUS > pipe.top + GAP);
      },
      pointerMove() {},
      pointerDown() {
        this.started = true;
        this.vy = FLAP_SPEED;
        emit({ type: 'sound', name: 'jump' });
      },
      draw(ctx, { tapToStart }) {
        for (const pipe of pipes) {
          const body = ctx.createLinearGradient(pipe.x, 0, pipe.x + PIPE_WIDTH, 0);
          body.addColorStop(0, '#4caf50');
          body.addColorStop(0.5, '#81d46a');
          body.addColorStop(1, '#3a8f3e');
          ctx.fillStyle = body;
          ctx.fillRect(pipe.x, 0, PIPE_WIDTH, pipe.top);
          ctx.fillRect(pipe.x, pipe.top + GAP, PIPE_WIDTH, height - pipe.top - GAP);
          ctx.fillStyle = '#2f7a33';
          ctx.fillRect(pipe.x - 3, pipe.top - 10, PIPE_WIDTH + 6, 10);
          ctx.fillRect(pipe.x - 3, pipe.top + GAP, PIPE_WIDTH + 6, 10);
        }
        const bob = this.started ? 0 : Math.sin(hover * 4) * 4;
        ctx.save();
        ctx.translate(BIRD_X, this.y + bob);
        ctx.rotate(Math.max(-0.5, Math.min(0.8, this.vy * 0.06)));
        drawEmoji(ctx, '🫧', 0, 0, 28);
        ctx.restore();
        if (!this.started && tapToStart) {
          ctx.fillStyle = 'rgba(0, 0, 0, 0.45)';
          ctx.font = '600 16px system-ui, sans-serif';
          ctx.textAlign = 'center';
          ctx.fillText(tapToStart, width / 2, height - 40);
        }
      },
    };
  },
};
