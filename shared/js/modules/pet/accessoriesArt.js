// Artwork of the accessories, drawn in pet coordinates (origin at the body centre).
// Hats sit on the head top (y ≈ −66); glasses sit on the eyes (y = EYE_Y).

export const EYE_Y = -14;
export const EYE_X = 22;

function roundedRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.roundRect(x, y, w, h, r);
}

function heartPath(ctx, x, y, size) {
  ctx.beginPath();
  ctx.moveTo(x, y + size * 0.35);
  ctx.bezierCurveTo(x - size * 1.1, y - size * 0.35, x - size * 0.45, y - size * 1.05, x, y - size * 0.45);
  ctx.bezierCurveTo(x + size * 0.45, y - size * 1.05, x + size * 1.1, y - size * 0.35, x, y + size * 0.35);
  ctx.closePath();
}

function tophat(ctx) {
  ctx.fillStyle = '#26212b';
  roundedRect(ctx, -25, -118, 50, 52, 6);
  ctx.fill();
  ctx.fillStyle = '#d94a5c';
  ctx.fillRect(-25, -80, 50, 9);
  ctx.fillStyle = '#1c1820';
  ctx.beginPath();
  ctx.ellipse(0, -66, 40, 8, 0, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = 'rgba(255, 255, 255, 0.12)';
  ctx.fillRect(-19, -114, 7, 32);
}

function crown(ctx) {
  const gold = ctx.createLinearGradient(0, -108, 0, -62);
  gold.addColorStop(0, '#ffe27a');
  gold.addColorStop(1, '#e0a526');
  ctx.fillStyle = gold;
  ctx.beginPath();
  ctx.moveTo(-30, -62);
  ctx.lineTo(-34, -100);
  ctx.lineTo(-17, -82);
  ctx.lineTo(0, -108);
  ctx.lineTo(17, -82);
  ctx.lineTo(34, -100);
  ctx.lineTo(30, -62);
  ctx.closePath();
  ctx.fill();
  ctx.strokeStyle = '#c48a16';
  ctx.lineWidth = 2;
  ctx.stroke();
  const gems = [[-18, -72, '#e84a6a'], [0, -74, '#4aa3e8'], [18, -72, '#5fd07a']];
  for (const [x, y, color] of gems) {
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.arc(x, y, 4.5, 0, Math.PI * 2);
    ctx.fill();
  }
  for (const x of [-34, 0, 34]) {
    ctx.fillStyle = '#fff3c4';
    ctx.beginPath();
    ctx.arc(x, x === 0 ? -108 : -100, 3.5, 0, Math.PI * 2);
    ctx.fill();
  }
}

function beanie(ctx) {
  ctx.fillStyle = '#3d7be0';
  ctx.beginPath();
  ctx.ellipse(0, -64, 44, 34, 0, Math.PI, Math.PI * 2);
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = '#2c5fb8';
  ctx.beginPath();
  ctx.ellipse(30, -64, 30, 7, 0.08, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.35)';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.moveTo(0, -98);
  ctx.lineTo(0, -66);
  ctx.stroke();
  ctx.fillStyle = '#ffffff';
  ctx.beginPath();
  ctx.arc(0, -98, 4, 0, Math.PI * 2);
  ctx.fill();
}

function halo(ctx, time) {
  const lift = Math.sin(time * 2) * 2;
  ctx.save();
  ctx.shadowColor = 'rgba(255, 226, 122, 0.9)';
  ctx.shadowBlur = 14;
  ctx.strokeStyle = '#ffd54a';
  ctx.lineWidth = 6;
  ctx.beginPath();
  ctx.ellipse(0, -100 + lift, 30, 8, 0, 0, Math.PI * 2);
  ctx.stroke();
  ctx.restore();
  ctx.strokeStyle = '#fff3c4';
  ctx.lineWidth = 2;
  ctx.beginPath();
  ctx.ellipse(0, -100 + lift, 30, 8, 0, Math.PI * 1.1, Math.PI * 1.6);
  ctx.stroke();
}

function roundGlasses(ctx) {
  ctx.strokeStyle = '#2f6fd6';
  ctx.lineWidth = 3.5;
  for (const side of [-1, 1]) {
    ctx.fillStyle = 'rgba(170, 210, 255, 0.25)';
    ctx.beginPath();
    ctx.arc(side * EYE_X, EYE_Y, 17, 0, Math.PI * 2);
    ctx.fill();
    ctx.stroke();
  }
  ctx.beginPath();
  ctx.moveTo(-5, EYE_Y - 2);
  ctx.quadraticCurveTo(0, EYE_Y - 7, 5, EYE_Y - 2);
  ctx.stroke();
}

function coolGlasses(ctx) {
  ctx.fillStyle = '#1d1b24';
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(side * 4, EYE_Y - 10);
    ctx.lineTo(side * 40, EYE_Y - 12);
    ctx.quadraticCurveTo(side * 40, EYE_Y + 14, side * 22, EYE_Y + 12);
    ctx.quadraticCurveTo(side * 6, EYE_Y + 10, side * 4, EYE_Y - 10);
    ctx.fill();
  }
  ctx.fillRect(-6, EYE_Y - 11, 12, 4);
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.5)';
  ctx.lineWidth = 2;
  for (const side of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(side * 14, EYE_Y - 6);
    ctx.lineTo(side * 22, EYE_Y - 7);
    ctx.stroke();
  }
}

function heartGlasses(ctx) {
  ctx.lineWidth = 3;
  ctx.strokeStyle = '#e0508a';
  for (const side of [-1, 1]) {
    heartPath(ctx, side * EYE_X, EYE_Y + 2, 20);
    ctx.fillStyle = 'rgba(255, 120, 170, 0.45)';
    ctx.fill();
    ctx.stroke();
  }
  ctx.beginPath();
  ctx.moveTo(-6, EYE_Y - 4);
  ctx.lineTo(6, EYE_Y - 4);
  ctx.stroke();
}

const HATS = { tophat, crown, beanie, halo };
const GLASSES = { round: roundGlasses, cool: coolGlasses, heart: heartGlasses };

export function drawHat(ctx, id, time) {
  HATS[id]?.(ctx, time);
}

export function drawGlasses(ctx, id) {
  GLASSES[id]?.(ctx);
}

export { heartPath };
