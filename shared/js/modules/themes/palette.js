// Colour palettes: reading colour texts, the adapted palette of another mode and random palettes.
export const PROPERTIES = [
  '--color-bg', '--color-surface', '--color-ui', '--color-accent',
  '--color-text', '--color-text-secondary', '--color-border',
];

/** Hue, saturation and lightness (0–360, 0–100, 0–100) of a #RRGGBB, hsl() or rgb() text; null when unreadable. */
export function toHsl(colour) {
  const text = String(colour ?? '').trim().toLowerCase();
  const hsl = text.match(/^hsla?\(\s*(-?[\d.]+)(?:deg)?[\s,]+([\d.]+)%?[\s,]+([\d.]+)%?/);
  if (hsl) return { h: Number(hsl[1]), s: Number(hsl[2]), l: Number(hsl[3]) };
  let rgb = null;
  const hex = text.match(/^#([0-9a-f]{6})([0-9a-f]{2})?$/) || text.match(/^#([0-9a-f]{3})$/);
  if (hex) {
    const digits = hex[1].length === 3 ? hex[1].replace(/./g, '$&$&') : hex[1];
    rgb = [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16));
  } else {
    const m = text.match(/^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/);
    if (m) rgb = [m[1], m[2], m[3]].map(Number);
  }
  if (!rgb || rgb.some((v) => !Number.isFinite(v))) return null;
  const [r, g, b] = rgb.map((v) => Math.min(255, v) / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
  }
  return { h, s: s * 100, l: l * 100 };
}

/** "light" when the palette's background is lighter than 50 %, else "dark". */
export function paletteMode(palette) {
  const bg = toHsl(palette?.['--color-bg']);
  return bg && bg.l > 50 ? 'light' : 'dark';
}

const hsl = (h, s, l) => `hsl(${h}, ${s}%, ${l}%)`;

function build(values) {
  return Object.fromEntries(PROPERTIES.map((name, i) => [name, values[i]]));
}

/** The palette for `mode` built from the hue and saturation of `palette`'s accent colour. */
export function getAdaptedPalette(palette, mode) {
  const accent = toHsl(palette?.['--color-accent']) || toHsl('#8A2BE2');
  const h = Math.round(accent.h);
  const s = Math.round(accent.s);
  if (mode === 'light') {
    return build([
      hsl(h, Math.min(s, 15), 96), '#ffffff', hsl(h, Math.min(s, 20), 90), hsl(h, s, 50),
      hsl(h, Math.max(s, 60), 12), hsl(h, 30, 35), hsl(h, 15, 85),
    ]);
  }
  return build([
    hsl(h, Math.min(s, 30), 5), hsl(h, Math.min(s, 25), 10), hsl(h, Math.min(s, 20), 16),
    hsl(h, Math.max(s, 70), 65), hsl(h, 15, 96), hsl(h, 15, 75), hsl(h, 20, 22),
  ]);
}

/** A random palette for `mode`; `random` returns numbers in [0, 1) like Math.random. */
export function generateRandomPalette(mode, random = Math.random) {
  const r = (a, b) => a + Math.floor(random() * (b - a + 1));
  const hue = r(0, 360);
  const sat = r(30, 60);
  const accentHue = ((random() < 0.3 ? hue + 180 : hue + r(-30, 30)) % 360 + 360) % 360;
  if (mode === 'light') {
    const L = r(95, 98);
    return build([
      hsl(hue, 20, L), '#ffffff', hsl(hue, 25, L - 8), hsl(accentHue, 75, 50),
      hsl(hue, 50, 12), hsl(hue, 30, 40), hsl(hue, 20, 85),
    ]);
  }
  const L = r(2, 5);
  return build([
    hsl(hue, sat, L), hsl(hue, sat - 10, L + 6), hsl(hue, sat - 15, L + 12), hsl(accentHue, 85, 65),
    hsl(hue, 20, 96), hsl(hue, 15, 75), hsl(hue, 20, 20),
  ]);
}

/** A computed colour text (#hex or rgb()) as upper-case #RRGGBB; unreadable values give #000000. */
export function toHex(colour) {
  const text = String(colour ?? '').trim().toLowerCase();
  const hex = text.match(/^#([0-9a-f]{6})/);
  if (hex) return `#${hex[1].toUpperCase()}`;
  const m = text.match(/^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/);
  if (!m) return '#000000';
  return `#${[m[1], m[2], m[3]].map((v) => Math.min(255, Math.round(Number(v))).toString(16).padStart(2, '0')).join('').toUpperCase()}`;
}
