// "Clicker": tap the coloured targets before the time runs out.
import { spawnEvery } from './common.js';

const MAX_TARGETS = 8;
const SPAWN_EVERY = 2;
const MARGIN = 30;
const BOTTOM_FREE = 50;

export default {
  id: 'clicker',
  title: 'game_clicker',
  duration: 15,
  create({ random, emit, width, height }) {
    const targets = [];
    const timer = { elapsed: 0 };
    const spawn = () => {
      targets.push({
        x: MARGIN + random() * (width - 2 * MARGIN),
        y: MARGIN + random() * (height - MARGIN - BOTTOM_FREE),
        r: 20 + random() * 15,
        hue: Math.floor(random() * 360),
        age: 0,
      });
      if (targets.length > MAX_TARGETS) targets.shift();
    };
    spawn();

    return {
      score: 0,
      over: false,
      targets,
      step(dt) {
        for (const target of targets) target.age += dt;
        spawnEvery(timer, dt, SPAWN_EVERY, spawn);
      },
      pointerMove() {},
      pointerDown(x, y) {
        for (let i = targets.length - 1; i >= 0; i -= 1) {
          const target = targets[i];
          if (Math.hypot(x - target.x, y - target.y) <= target.r) {
            targets.splice(i, 1);
            this.score += 1;
            emit({ type: 'tone', freq: 600 + 10 * this.score });
            spawn();
            return;
          }
        }
      },
      draw(ctx) {
        for (const { x, y, r, hue, age } of targets) {
          const grow = Math.min(1, age * 6);
          const radius = r * (0.6 + 0.4 * grow);
          const fill = ctx.createRadialGradient(x - radius / 3, y - radius / 3, radius / 5, x, y, radius);
          fill.addColorStop(0, `hsl(${hue} 90% 78%)`);
          fill.addColorStop(1, `hsl(${hue} 80% 55%)`);
          ctx.fillStyle = fill;
          ctx.beginPath();
          ctx.arc(x, y, radius, 0, Math.PI * 2);
          ctx.fill();
          ctx.lineWidth = 3;
          ctx.strokeStyle = 'rgba(255, 255, 255, 0.85)';
          ctx.stroke();
        }
      },
    };
  },
};
