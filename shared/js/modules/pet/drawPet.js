// Draws Ravuzo on its 300 × 300 canvas from the motion state and the look of the moment.
import { lighten } from './color.js';
import { PET_CENTER } from './motion.js';
import { drawHat, drawGlasses, heartPath, EYE_X, EYE_Y } from './accessoriesArt.js';
import { emojiFont } from './emoji.js';

export const PET_CANVAS_SIZE = 300;
const INK = '#2b2233';
const BODY_RX = 62;
const BODY_RY = 72;
const FEET_Y = 66;

function ellipse(ctx, x, y, rx, ry, rotation = 0) {
  ctx.beginPath();
  ctx.ellipse(x, y, rx, ry, rotation, 0, Math.PI * 2);
}

function groundShadow(ctx, motion) {
  const lift = Math.max(0, -motion.offset);
  ctx.fillStyle = `rgba(40, 30, 60, ${0.2 - Math.min(0.12, lift / 250)})`;
  ellipse(ctx, 0, BODY_RY + 8, 54 * (1 - Math.min(0.35, lift / 120)), 9);
  ctx.fill();
}

function tail(ctx, look, motion) {
  const speed = ['happy', 'love', 'laugh'].includes(look.emotion) ? 9 : 4;
  const wag = look.asleep ? 0 : Math.sin(motion.time * speed) * 0.3;
  ctx.save();
  ctx.translate(50, 48);
  ctx.rotate(wag);
  ctx.strokeStyle = look.shadow;
  ctx.lineWidth = 11;
  ctx.lineCap = 'round';
  ctx.beginPath();
  ctx.moveTo(0, 0);
  ctx.bezierCurveTo(22, 6, 34, -4, 30, -20);
  ctx.stroke();
  ctx.fillStyle = lighten(look.shadow, 20);
  ellipse(ctx, 29, -24, 8, 8);
  ctx.fill();
  ctx.restore();
}

function ears(ctx, look, motion) {
  const wiggling = motion.earWiggle > 0 || look.emotion === 'surprised';
  const wiggle = wiggling ? Math.sin(motion.time * 30) * 0.25 : 0;
  const droop = look.emotion === 'sad' || look.asleep ? 0.35 : 0;
  for (const side of [-1, 1]) {
    ctx.save();
    ctx.translate(side * 34, -56);
    ctx.rotate(side * (0.35 + droop) + side * wiggle);
    ctx.fillStyle = look.body;
    ellipse(ctx, 0, -14, 16, 26);
    ctx.fill();
    ctx.fillStyle = lighten(look.body, 40);
    ellipse(ctx, 0, -12, 8.5, 16);
    ctx.fill();
    ctx.restore();
  }
}

function armAngle(look, motion, side) {
  if (look.emotion === 'surprised') return side * -2.3;
  if (look.emotion === 'laugh') return side * (0.4 + Math.sin(motion.time * 14) * 0.6);
  if (look.emotion === 'love') return side * -0.9;
  return side * (0.35 + Math.sin(motion.time * 2) * 0.08);
}

function arms(ctx, look, motion) {
  for (const side of [-1, 1]) {
    ctx.save();
    ctx.translate(side * 52, 8);
    ctx.rotate(armAngle(look, motion, side));
    ctx.fillStyle = look.body;
    ellipse(ctx, 0, 16, 11, 20);
    ctx.fill();
    ctx.fillStyle = lighten(look.body, 20);
    ellipse(ctx, 0, 32, 10, 9);
    ctx.fill();
    ctx.restore();
  }
}

function body(ctx, look) {
  const fill = ctx.createRadialGradient(-18, -30, 10, 0, 0, BODY_RY * 1.05);
  fill.addColorStop(0, lighten(look.body, 18));
  fill.addColorStop(0.7, look.body);
  fill.addColorStop(1, look.shadow);
  ctx.fillStyle = fill;
  ellipse(ctx, 0, 0, BODY_RX, BODY_RY);
  ctx.fill();
  ctx.fillStyle = 'rgba(255, 255, 255, 0.28)';
  ellipse(ctx, -22, -40, 16, 10, -0.5);
  ctx.fill();
  ctx.fillStyle = lighten(look.body, 25);
  ellipse(ctx, 0, 30, 38, 34);
  ctx.fill();
}

function feet(ctx, look) {
  ctx.fillStyle = look.shadow;
  for (const side of [-1, 1]) {
    ellipse(ctx, side * 26, FEET_Y, 20, 11);
    ctx.fill();
  }
}

function closedEye(ctx, x, happyArc) {
  ctx.strokeStyle = INK;
  ctx.lineWidth = 3.5;
  ctx.lineCap = 'round';
  ctx.beginPath();
  if (happyArc) ctx.arc(x, EYE_Y + 4, 9, Math.PI * 1.15, Math.PI * 1.85);
  else ctx.arc(x, EYE_Y - 2, 9, Math.PI * 0.15, Math.PI * 0.85);
  ctx.stroke();
}

function openEye(ctx, x, look, motion) {
  const surprised = look.emotion === 'surprised';
  const rx = surprised ? 15 : 13;
  const ry = surprised ? 17 : 15;
  ctx.fillStyle = '#ffffff';
  ellipse(ctx, x, EYE_Y, rx, ry);
  ctx.fill();
  const px = x + motion.eyeX;
  const py = EYE_Y + motion.eyeY;
  if (look.emotion === 'love') {
    heartPath(ctx, px, py + 2, 11);
    ctx.fillStyle = '#e8406e';
    ctx.fill();
  } else {
    ctx.fillStyle = INK;
    ellipse(ctx, px, py, surprised ? 5.5 : 8.5, surprised ? 5.5 : 9);
    ctx.fill();
    ctx.fillStyle = '#ffffff';
    ellipse(ctx, px - 3, py - 4, 3, 3);
    ctx.fill();
    ellipse(ctx, px + 3, py + 3, 1.5, 1.5);
    ctx.fill();
  }
  if (look.drowsy) {
    ctx.save();
    ellipse(ctx, x, EYE_Y, rx + 0.5, ry + 0.5);
    ctx.clip();
    ctx.fillStyle = look.body;
    ctx.fillRect(x - rx - 1, EYE_Y - ry - 1, rx * 2 + 2, ry + 3);
    ctx.restore();
    ctx.strokeStyle = INK;
    ctx.lineWidth = 2.5;
    ctx.beginPath();
    ctx.moveTo(x - rx, EYE_Y + 1);
    ctx.lineTo(x + rx, EYE_Y + 1);
    ctx.stroke();
  }
}

function brows(ctx, emotion) {
  if (emotion !== 'angry' && emotion !== 'sad') return;
  const inner = emotion === 'angry' ? 6 : -6;
  ctx.strokeStyle = INK;
  ctx.lineWidth = 3.5;
  ctx.lineCap = 'round';
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(side * (EYE_X + 12), EYE_Y - 22);
    ctx.lineTo(side * (EYE_X - 10), EYE_Y - 22 + inner);
    ctx.stroke();
  }
}

function eyes(ctx, look, motion) {
  const { emotion } = look;
  for (const side of [-1, 1]) {
    const x = side * EYE_X;
    if (look.asleep || emotion === 'sleeping') closedEye(ctx, x, false);
    else if (emotion === 'laugh') closedEye(ctx, x, true);
    else if (motion.blinkLeft > 0 && emotion !== 'love') closedEye(ctx, x, false);
    else openEye(ctx, x, look, motion);
  }
  brows(ctx, emotion);
}

function cheeks(ctx, emotion) {
  if (!['happy', 'love', 'laugh'].includes(emotion)) return;
  ctx.fillStyle = 'rgba(255, 92, 128, 0.32)';
  for (const side of [-1, 1]) {
    ellipse(ctx, side * 40, 8, 11, 7);
    ctx.fill();
  }
}

function openMouth(ctx, width, depth) {
  ctx.fillStyle = '#5a2433';
  ctx.beginPath();
  ctx.moveTo(-width, 12);
  ctx.quadraticCurveTo(0, 12 + depth * 2, width, 12);
  ctx.closePath();
  ctx.fill();
  ctx.save();
  ctx.clip();
  ctx.fillStyle = '#ff7f9a';
  ellipse(ctx, 0, 12 + depth, width * 0.6, depth * 0.55);
  ctx.fill();
  ctx.restore();
}

function mouth(ctx, look, motion) {
  ctx.strokeStyle = INK;
  ctx.lineWidth = 3;
  ctx.lineCap = 'round';
  if (look.speaking && !look.asleep) {
    const open = motion.mouthOpen;
    ctx.fillStyle = '#5a2433';
    ellipse(ctx, 0, 18, 9, 3 + 9 * open);
    ctx.fill();
    ctx.fillStyle = '#ff7f9a';
    ellipse(ctx, 0, 20 + 5 * open, 5, 2 + 3 * open);
    ctx.fill();
    return;
  }
  switch (look.asleep ? 'sleeping' : look.emotion) {
    case 'happy':
    case 'love':
      openMouth(ctx, 12, 10);
      break;
    case 'laugh':
      openMouth(ctx, 16, 15);
      break;
    case 'sad': {
      ctx.beginPath();
      ctx.arc(0, 30, 10, Math.PI * 1.2, Math.PI * 1.8);
      ctx.stroke();
      const fall = (motion.time * 20) % 30;
      ctx.fillStyle = 'rgba(110, 180, 255, 0.9)';
      ctx.beginPath();
      ctx.moveTo(-EYE_X + 6, EYE_Y + 14 + fall);
      ctx.quadraticCurveTo(-EYE_X + 1, EYE_Y + 22 + fall, -EYE_X + 6, EYE_Y + 24 + fall);
      ctx.quadraticCurveTo(-EYE_X + 11, EYE_Y + 22 + fall, -EYE_X + 6, EYE_Y + 14 + fall);
      ctx.fill();
      break;
    }
    case 'angry':
      ctx.lineWidth = 3.5;
      ctx.beginPath();
      ctx.moveTo(-10, 21);
      ctx.lineTo(10, 21);
      ctx.stroke();
      break;
    case 'surprised':
      ctx.fillStyle = '#5a2433';
      ellipse(ctx, 0, 20, 7, 9);
      ctx.fill();
      break;
    case 'sleeping': {
      ctx.beginPath();
      ctx.moveTo(-6, 19);
      ctx.lineTo(6, 19);
      ctx.stroke();
      const size = 4 + 4 * Math.abs(Math.sin(motion.time * 1.5));
      ctx.fillStyle = 'rgba(190, 225, 255, 0.6)';
      ellipse(ctx, 11, 6, size, size);
      ctx.fill();
      ctx.strokeStyle = 'rgba(120, 170, 230, 0.8)';
      ctx.lineWidth = 1.2;
      ctx.stroke();
      break;
    }
    default:
      ctx.beginPath();
      ctx.arc(0, 12, 9, Math.PI * 0.2, Math.PI * 0.8);
      ctx.stroke();
  }
}

function nose(ctx) {
  ctx.fillStyle = INK;
  ellipse(ctx, 0, 3, 4, 3);
  ctx.fill();
}

function particles(ctx, motion) {
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (const p of motion.particles) {
    ctx.globalAlpha = Math.max(0, Math.min(1, p.life / p.maxLife * 1.5));
    if (p.letter) {
      ctx.font = `700 ${p.size}px system-ui, sans-serif`;
      ctx.fillStyle = '#ffffff';
      ctx.strokeStyle = 'rgba(60, 50, 110, 0.6)';
      ctx.lineWidth = 3;
      ctx.strokeText(p.text, p.x, p.y);
      ctx.fillText(p.text, p.x, p.y);
    } else {
      ctx.font = emojiFont(p.size);
      ctx.fillText(p.text, p.x, p.y);
    }
  }
  ctx.globalAlpha = 1;
}

function water(ctx, motion) {
  if (!motion.drops.length) return;
  ctx.strokeStyle = 'rgba(120, 190, 255, 0.85)';
  ctx.lineWidth = 3;
  ctx.lineCap = 'round';
  for (const drop of motion.drops) {
    ctx.beginPath();
    ctx.moveTo(drop.x, drop.y);
    ctx.lineTo(drop.x, drop.y + drop.length);
    ctx.stroke();
  }
}

// look: { body, shadow, emotion, asleep, drowsy, hat, glasses, speaking }
export function drawPet(ctx, motion, look) {
  ctx.clearRect(0, 0, PET_CANVAS_SIZE, PET_CANVAS_SIZE);
  const breath = Math.sin(motion.time * 2.2) * 2;
  const stretch = Math.max(-0.12, Math.min(0.12, -motion.velocity * 0.006));

  ctx.save();
  ctx.translate(PET_CENTER.x, PET_CENTER.y);
  groundShadow(ctx, motion);
  ctx.translate(motion.shakeX, motion.offset);
  // squash, stretch and breathing keep the feet on the ground line
  ctx.translate(0, BODY_RY);
  ctx.scale(motion.squashX * (1 - stretch), motion.squashY * (1 + stretch) * (1 + breath / (BODY_RY * 2)));
  ctx.translate(0, -BODY_RY);

  tail(ctx, look, motion);
  ears(ctx, look, motion);
  arms(ctx, look, motion);
  body(ctx, look);
  feet(ctx, look);
  eyes(ctx, look, motion);
  cheeks(ctx, look.emotion);
  nose(ctx);
  mouth(ctx, look, motion);
  if (look.glasses) drawGlasses(ctx, look.glasses);
  if (look.hat) drawHat(ctx, look.hat, motion.time);
  ctx.restore();

  water(ctx, motion);
  particles(ctx, motion);
}
