// "Catch the food": move the basket under the falling food and away from the bad items.
import { clamp, drawEmoji, framesIn, spawnEvery } from './common.js';
import { pickRandom } from '../rules.js';

const GOOD = ['🍎', '🍕', '🍦', '🍔', '⭐'];
const BAD = ['💣', '🌊'];
const BAD_CHANCE = 0.2;
const BASKET_WIDTH = 60;
const BASKET_RISE = 30; // basket top above the bottom edge
const CATCH_RISE = 15; // items are judged when they reach this height above the bottom
const POINTS = 3;

export default {
  id: 'catch',
  title: 'game_catch',
  duration: 20,
  create({ random, emit, width, height }) {
    const items = [];
    const timer = { elapsed: 0 };
    const spawn = () => {
      const bad = random() < BAD_CHANCE;
      items.push({
        emoji: pickRandom(bad ? BAD : GOOD, random),
        bad,
        x: 15 + random() * (width - 30),
        y: -12,
        speed: 2 + random() * 2,
        judged: false,
      });
    };

    return {
      score: 0,
      over: false,
      items,
      basketX: width / 2,
      step(dt) {
        spawnEvery(timer, dt, 1, spawn);
        const frames = framesIn(dt);
        for (let i = items.length - 1; i >= 0; i -= 1) {
          const item = items[i];
          item.y += item.speed * frames;
          if (!item.judged && item.y >= height - CATCH_RISE) {
            item.judged = true;
            if (Math.abs(item.x - this.basketX) <= BASKET_WIDTH / 2) {
              items.splice(i, 1);
              if (item.bad) {
                this.score = Math.max(0, this.score - POINTS);
                emit({ type: 'sound', name: 'ouch' });
              } else {
                this.score += POINTS;
                emit({ type: 'tone', freq: 700 + 20 * Math.min(this.score, 40) });
              }
              continue;
            }
          }
          if (item.y > height + 20) items.splice(i, 1);
        }
      },
      pointerMove(x) {
        this.basketX = clamp(x, BASKET_WIDTH / 2, width - BASKET_WIDTH / 2);
      },
      pointerDown(x) {
        this.pointerMove(x);
      },
      draw(ctx) {
        for (const item of items) drawEmoji(ctx, item.emoji, item.x, item.y, 24);
        const top = height - BASKET_RISE;
        const left = this.basketX - BASKET_WIDTH / 2;
        ctx.fillStyle = '#b8743a';
        ctx.beginPath();
        ctx.moveTo(left, top);
        ctx.lineTo(left + BASKET_WIDTH, top);
        ctx.lineTo(left + BASKET_WIDTH - 8, top + 22);
        ctx.lineTo(left + 8, top + 22);
        ctx.closePath();
        ctx.fill();
        ctx.strokeStyle = '#8a5226';
        ctx.lineWidth = 2;
        for (let stripe = 1; stripe < 3; stripe += 1) {
          ctx.beginPath();
          ctx.moveTo(left + 3, top + stripe * 7);
          ctx.lineTo(left + BASKET_WIDTH - 3, top + stripe * 7);
          ctx.stroke();
        }
        ctx.fillStyle = '#d99452';
        ctx.fillRect(left - 3, top - 4, BASKET_WIDTH + 6, 6);
      },
    };
  },
};
