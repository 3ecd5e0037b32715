// "Dodge everything": keep the bubble away from the falling obstacles as long as possible.
import { clamp, drawEmoji, framesIn, spawnEvery } from './common.js';
import { pickRandom } from '../rules.js';

const OBSTACLES = ['☄️', '💣', '🌊', '❌'];
const PLAYER_RISE = 50;
const SPAWN_EVERY = 0.8;
const START_SPEED = 2;
const SPEED_STEP = 0.1;
const MAX_SPEED = 7;
const HIT_DISTANCE = 22;
const POINTS_PER_SECOND = 5;

export default {
  id: 'dodge',
  title: 'game_dodge',
  duration: 20,
  create({ random, width, height }) {
    const obstacles = [];
    const timer = { elapsed: 0 };
    const playerY = height - PLAYER_RISE;
    let survived = 0;
    let speed = START_SPEED;
    const spawn = () => {
      obstacles.push({
        emoji: pickRandom(OBSTACLES, random),
        x: 12 + random() * (width - 24),
        y: -12,
        speed,
      });
      speed = Math.min(MAX_SPEED, speed + SPEED_STEP);
    };

    return {
      score: 0,
      over: false,
      obstacles,
      playerX: width / 2,
      playerY,
      get speed() {
        return speed;
      },
      step(dt) {
        survived += dt;
        this.score = Math.floor(survived * POINTS_PER_SECOND);
        spawnEvery(timer, dt, SPAWN_EVERY, spawn);
        const frames = framesIn(dt);
        for (let i = obstacles.length - 1; i >= 0; i -= 1) {
          const obstacle = obstacles[i];
          obstacle.y += obstacle.speed * frames;
          if (Math.abs(obstacle.x - this.playerX) < HIT_DISTANCE && Math.abs(obstacle.y - playerY) < HIT_DISTANCE) {
            this.over = true;
          }
          if (obstacle.y > height + 20) obstacles.splice(i, 1);
        }
      },
      pointerMove(x) {
        this.playerX = clamp(x, 14, width - 14);
      },
      pointerDown(x) {
        this.pointerMove(x);
      },
      draw(ctx) {
        for (const obstacle of obstacles) drawEmoji(ctx, obstacle.emoji, obstacle.x, obstacle.y, 24);
        drawEmoji(ctx, '🫧', this.playerX, playerY, 30);
      },
    };
  },
};
