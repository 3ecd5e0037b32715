// Waveforms of voice messages: 30 bars from the decoded file, or a placeholder derived from an id.

const BARS = 30;
const GREY = 'rgba(150, 150, 150, 0.3)';

// Read once per second at most: a list draws many waves and reading a style forces a recalculation.
let colourCache = { value: null, at: 0 };
function textColour() {
  const now = Date.now();
  if (!colourCache.value || now - colourCache.at > 1000) {
    const value = getComputedStyle(document.documentElement).getPropertyValue('--color-text').trim();
    colourCache = { value: value || '#FFFFFF', at: now };
  }
  return colourCache.value;
}

function drawBars(canvas, peaks, colour) {
  const ctx = canvas.getContext?.('2d');
  if (!ctx) return;
  const { width, height } = canvas;
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = colour;
  const max = Math.max(...peaks, 1e-6);
  const step = width / peaks.length;
  peaks.forEach((peak, i) => {
    const h = Math.max(3, (peak / max) * height * 0.8);
    const x = i * step + (step - 2.5) / 2;
    const y = (height - h) / 2;
    if (ctx.roundRect) {
      ctx.beginPath();
      ctx.roundRect(x, y, 2.5, h, 2);
      ctx.fill();
    } else {
      ctx.fillRect(x, y, 2.5, h);
    }
  });
}

/** Deterministic pseudo-peaks from a text: the same id always draws the same wave. */
export function placeholderPeaks(seedText, count = BARS) {
  let seed = 2166136261;
  for (const ch of String(seedText || 'temp')) seed = Math.imul(seed ^ ch.charCodeAt(0), 16777619) >>> 0;
  const peaks = [];
  for (let i = 0; i < count; i++) {
    seed = Math.imul(seed ^ (seed >>> 15), 2246822507) >>> 0;
    seed = Math.imul(seed ^ (seed >>> 13), 3266489909) >>> 0;
    const wobble = 0.35 + 0.65 * Math.abs(Math.sin((i / count) * Math.PI));
    peaks.push((0.25 + ((seed >>> 0) % 1000) / 1333) * wobble);
  }
  return peaks;
}

export function drawPlaceholder(background, progress, seedText) {
  const peaks = placeholderPeaks(seedText);
  drawBars(background, peaks, GREY);
  if (progress) drawBars(progress, peaks, textColour());
}

let sharedCtx = null;
function audioContext() {
  const Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Ctx) return null;
  sharedCtx ??= new Ctx();
  return sharedCtx;
}

/** Draws the real waveform of `blob`; a tiny or undecodable file gets the placeholder. */
export async function drawFromBlob(blob, background, progress, seedText) {
  const ctx = audioContext();
  if (!ctx || !blob || blob.size < 100) {
    drawPlaceholder(background, progress, seedText);
    return;
  }
  try {
    const buffer = await ctx.decodeAudioData(await blob.arrayBuffer());
    const data = buffer.getChannelData(0);
    const block = Math.max(1, Math.floor(data.length / BARS));
    const peaks = [];
    for (let i = 0; i < BARS; i++) {
      let sum = 0;
      for (let j = 0; j < block; j++) sum += Math.abs(data[i * block + j] || 0);
      peaks.push(sum / block);
    }
    drawBars(background, peaks, GREY);
    drawBars(progress, peaks, textColour());
  } catch {
    drawPlaceholder(background, progress, seedText);
  }
}
