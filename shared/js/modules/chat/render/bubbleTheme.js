// Chat-bubble themes carried by messages: colours through CSS variables and the theme's own style
// rules through the theme engine (registered once per theme id).
import { safeColour } from '../inlineMarkup.js';

let engine = null;
let loading = null;

/** Loads the page's theme engine, keeping the fallback below when the page has none. */
export function loadThemeEngine() {
  if (engine) return Promise.resolve(engine);
  if (!loading) {
    loading = import('../../ui/themeEngine.js')
      .then((mod) => {
        if (typeof mod.injectDynamicTheme === 'function') engine = mod;
      })
      .catch(() => {})
      .then(() => engine || fallbackEngine);
  }
  return loading;
}

export function setThemeEngine(mod) {
  engine = mod;
}

function currentEngine() {
  return engine || fallbackEngine;
}

/** The theme object of a record's field (object or JSON text), or null. */
export function parseThemeField(raw) {
  if (!raw) return null;
  if (typeof raw === 'object') return raw;
  try {
    const parsed = JSON.parse(raw);
    return parsed && typeof parsed === 'object' ? parsed : null;
  } catch {
    return null;
  }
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
    return;
  }
  const part = theme.container && typeof theme.container === 'object' ? theme.container : theme;
  let id = null;
  try {
    id = currentEngine().injectDynamicTheme(part);
  } catch (err) {
    console.warn('[Chat] Tema de burbuja ilegible:', err?.message || err);
  }
  if (id) bubble.classList.add(`bubble-${id}`, own ? 'is-sent' : 'is-received');
  const bg = safeColour(own ? part.sent_bg : part.received_bg) || safeColour(part.bg) || '#1a1a1a';
  const text = safeColour(own ? part.sent_text : part.received_text) || safeColour(part.text) || '#ffffff';
  bubble.classList.add('has-theme');
  bubble.style.setProperty('--theme-bubble-bg', bg);
  bubble.style.setProperty('--theme-bubble-text', text);
  bubble.style.setProperty('--theme-bubble-radius', cssLength(part.radius, '18px'));
  bubble.style.setProperty('--theme-bubble-border', part.border ? cssBorder(part.border) : 'none');
  if (theme.decoration || part.decoration) bubble.classList.add('has-dynamic-animation');
  return theme;
}

/** Adds the theme's particles to a bubble that is in the page. */
export function decorateBubble(bubble, rawTheme) {
  const theme = parseThemeField(rawTheme);
  const part = theme?.container && typeof theme.container === 'object' ? theme.container : theme;
  if (part && typeof currentEngine().spawnParticles === 'function') currentEngine().spawnParticles(bubble, part);
}

// Stand-in until the page's theme engine is present: registers an id per theme and relies on the
// colour variables above; the theme's free-form style rules and particles need the engine.
// TODO(theme engine): remove once ui/themeEngine.js is part of every page.
const fallbackEngine = {
  injectDynamicTheme(theme) {
    const text = JSON.stringify(theme);
    let h = 0;
    for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) | 0;
    return `th${Math.abs(h).toString(36).slice(0, 9)}`;
  },
};
