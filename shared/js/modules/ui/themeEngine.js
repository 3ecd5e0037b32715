// Chat-bubble themes: stable ids, parsing, the style rules of a theme (added to the page once
// per id and confined to its bubbles), decorative particles and the equipped theme's variables.
import { BACKEND_ORIGIN } from '../config.js';
import { confineThemeCss, isPlatformAddress, renameAnimations } from '../themes/bubbleCss.js';

export { applyBubbleTheme } from './bubbleTheme.js';

/** "th" + the first 9 base-36 digits of |h|, h = h × 31 + code unit over the theme's JSON text. */
export function getThemeId(theme) {
  const text = JSON.stringify(theme) ?? "";
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) | 0;
  return `th${Math.abs(h).toString(36).slice(0, 9)}`;
}

/** The theme object of `raw` (JSON text or object); null for empty or invalid input. */
export function parseTheme(raw) {
  if (raw === null || raw === undefined || raw === '') return null;
  if (typeof raw === 'object') return raw;
  try {
    const theme = JSON.parse(raw);
    return theme && typeof theme === 'object' ? theme : null;
  } catch (err) {
    console.warn('[ThemeEngine] Tema de burbuja no válido:', err.message);
    return null;
  }
}

const ORIGINS = () => [globalThis.location?.origin, BACKEND_ORIGIN].filter(Boolean);

// Colour-like values only: no braces, semicolons or addresses can leave the declaration.
function plainValue(value, fallback) {
  const text = String(value ?? '').trim();
  if (!text || /[;{}<>\\]|url\(|@import|expression/i.test(text)) return fallback;
  return text;
}

// ".bubble-ID" in a theme's style rules stands for the bubble.
const PLACEHOLDER = '.bubble-ID';

function setsOwnBackground(rulesText) {
  return /\.bubble-ID\s*\{[^}]*background/i.test(String(rulesText ?? ''));
}

const keyframeNames = new Map(); // id → Map(original name → private name)

/** Adds the theme's style rules to the page once; returns the id for the bubble's class. */
export function injectDynamicTheme(theme, explicitId) {
  const id = explicitId || getThemeId(theme);
  const doc = globalThis.document;
  if (!doc || doc.getElementById(`style-${id}`)) return id;
  const S = `.bubble-${id}.bubble-${id}`;
  const rulesText = typeof theme.style_rules === 'string' ? theme.style_rules : '';
  const ownBg = setsOwnBackground(rulesText);
  const bg = (value) => (value && !ownBg ? `background: ${plainValue(value, 'transparent')} !important;` : '');
  const base = [
    `${S} { position: relative !important; ${bg(theme.bg)} color: ${plainValue(theme.text, '#ffffff')} !important;`,
    `border-radius: ${plainValue(theme.radius, '12px')} !important; border: ${plainValue(theme.border, 'none')} !important;`,
    // Paint stays within the bubble plus a margin wide enough for glows and the group author's avatar.
    'contain: paint !important; overflow-clip-margin: 56px !important; isolation: isolate; }',
  ].join(' ');
  const rules = [base];
  if (theme.sent_bg || theme.received_bg) {
    for (const side of ['sent', 'received']) {
      const colour = plainValue(theme[`${side}_text`] || theme.text, '#ffffff');
      rules.push(`${S}.is-${side} { ${bg(theme[`${side}_bg`])} color: ${colour} !important; }`);
    }
  }
  rules.push(`${S}::before { animation: none; background: none; }`);
  rules.push(`${S} .message-content, ${S} .main-content, ${S} .replied-snippet, ${S} .author-label, ${S} .reactions { position: relative; z-index: 3; }`);
  rules.push(`${S} .bubble-particle { position: absolute; z-index: 1; pointer-events: none; }`);
  const confined = confineThemeCss({
    rulesText: rulesText.split(PLACEHOLDER).join(S),
    keyframesText: typeof theme.keyframes === 'string' ? theme.keyframes : '',
    scope: S,
    id,
    origins: ORIGINS(),
  });
  if (confined.refused.length) console.warn('[ThemeEngine] Reglas rechazadas del tema', id, confined.refused);
  keyframeNames.set(id, confined.names);
  const style = doc.createElement('style');
  style.id = `style-${id}`;
  style.textContent = `${rules.join('\n')}\n${confined.css}`;
  doc.head.appendChild(style);
  return id;
}

/** Adds the theme's particles to `container` (a bubble already in the page) unless it has some. */
export function spawnParticles(container, theme, random = Math.random) {
  const particles = theme?.particles;
  const count = Math.min(50, Number(particles?.count) || 0);
  if (!container || count <= 0 || container.querySelector('.bubble-particle')) return;
  const names = keyframeNames.get(getThemeId(theme)) || new Map();
  const animation = plainValue(renameAnimations(particles.animation, names), '');
  const useImage = particles.src && isPlatformAddress(particles.src, ORIGINS());
  for (let i = 0; i < count; i++) {
    const el = container.ownerDocument.createElement(useImage ? 'img' : 'span');
    el.className = 'bubble-particle';
    if (useImage) {
      el.src = particles.src;
      el.alt = '';
      Object.assign(el.style, { width: '14px', height: '14px' });
    } else {
      el.textContent = particles.content ? String(particles.content) : '❤';
      el.style.fontSize = '12px';
    }
    el.style.left = `${10 + random() * 70}%`;
    el.style.top = `${10 + random() * 60}%`;
    if (animation) el.style.animation = animation;
    el.style.animationDelay = `${(random() * 2).toFixed(2)}s`;
    container.appendChild(el);
  }
}
