// Chat-bubble themes carried by messages: colours through CSS variables, and the theme's own
// style rules and particles through the theme engine (registered once per theme id).
import { injectDynamicTheme, parseTheme, spawnParticles } from '../../ui/themeEngine.js';
import { safeColour } from '../inlineMarkup.js';

/** The theme object of a record's field (object or JSON text), or null. */
export function parseThemeField(raw) {
  return parseTheme(raw);
}

function cssLength(value, fallback) {
  const text = String(value ?? '').trim();
  return /^[0-9.]+(px|%|em|rem)?(\s+[0-9.]+(px|%|em|rem)?){0,3}$/.test(text) ? text : fallback;
}

function cssBorder(value) {
  const text = String(value ?? '').trim();
  return /^[a-zA-Z0-9#.,%()\s-]{1,80}$/.test(text) && !/url|expression/i.test(text) ? text : 'none';
}

/** Applies the record's bubble theme to `bubble` (own = sent by the signed-in user). */
export function applyMessageTheme(bubble, rawTheme, own) {
  const theme = parseThemeField(rawTheme);
  if (!theme) {
    bubble.style.setProperty('--theme-bubble-border', 'none');
    return null;
  }
  const part = theme.container && typeof theme.container === 'object' ? theme.container : theme;
  try {
    bubble.classList.add(`bubble-${injectDynamicTheme(part)}`, own ? 'is-sent' : 'is-received');
  } catch (err) {
    console.warn('[Chat] Tema de burbuja ilegible:', err?.message || err);
  }
  const bg = safeColour(own ? part.sent_bg : part.received_bg) || safeColour(part.bg) || '#1a1a1a';
  const text = safeColour(own ? part.sent_text : part.received_text) || safeColour(part.text) || '#ffffff';
  bubble.classList.add('has-theme');
  bubble.style.setProperty('--theme-bubble-bg', bg);
  bubble.style.setProperty('--theme-bubble-text', text);
  bubble.style.setProperty('--theme-bubble-radius', cssLength(part.radius, '18px'));
  bubble.style.setProperty('--theme-bubble-border', part.border ? cssBorder(part.border) : 'none');
  if (theme.decoration || part.decoration) bubble.classList.add('has-dynamic-animation');
  if (part.particles) spawnParticles(bubble, part);
  return theme;
}
