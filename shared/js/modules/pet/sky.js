// The page's own sky: day, dawn, sunset and night by the local hour, 150 stars, drifting clouds
// and the clock. The phase is a body attribute; the style sheet fades between skies.
import { skyPhase, formatClock } from './timeOfDay.js';

const STAR_COUNT = 150;
const STAR_AREA = 0.55;

export function createSky({ doc = globalThis.document, win = globalThis, random = Math.random } = {}) {
  const stars = doc.getElementById('stars');
  const clouds = doc.getElementById('clouds');
  const clock = doc.getElementById('clock');

  function drawStars() {
    const ratio = win.devicePixelRatio || 1;
    const width = win.innerWidth;
    const height = Math.round(win.innerHeight * STAR_AREA);
    stars.width = Math.round(width * ratio);
    stars.height = Math.round(height * ratio);
    stars.style.width = `${width}px`;
    stars.style.height = `${height}px`;
    const ctx = stars.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.fillStyle = '#ffffff';
    for (let i = 0; i < STAR_COUNT; i += 1) {
      ctx.globalAlpha = 0.4 + random() * 0.6;
      ctx.beginPath();
      ctx.arc(random() * width, random() * height, 0.5 + random() * 1.5, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.globalAlpha = 1;
  }

  function addCloud() {
    const cloud = doc.createElement('div');
    cloud.className = 'cloud';
    for (let i = 0; i < 3; i += 1) cloud.append(doc.createElement('span'));
    cloud.style.top = `${20 + random() * 30}%`;
    cloud.style.setProperty('--cloud-scale', (0.5 + random() * 1.5).toFixed(2));
    cloud.style.animationDuration = `${(20 + random() * 30).toFixed(1)}s`;
    cloud.addEventListener('animationend', () => cloud.remove());
    clouds.append(cloud);
  }

  return {
    drawStars,
    addCloud,
    refresh(date = new Date()) {
      doc.body.dataset.phase = skyPhase(date.getHours());
      clock.textContent = formatClock(date);
    },
  };
}
