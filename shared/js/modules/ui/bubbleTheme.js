// The equipped chat-bubble theme as CSS variables on the root element. Choosing and storing
// themes belongs to the theme engine; this only applies what is stored.
const STORAGE_KEY = 'active_bubble_theme';

// CSS variable → [theme field, value when the field is absent].
const BUBBLE_VARIABLES = [
  ['--bubble-bg', 'received_bg', 'var(--color-ui)'],
  ['--bubble-text', 'received_text', 'var(--color-text)'],
  ['--bubble-sent-bg', 'sent_bg', 'var(--color-accent)'],
  ['--bubble-sent-text', 'sent_text', '#ffffff'],
  ['--bubble-radius', 'radius', '15px'],
  ['--bubble-border', 'border', 'none'],
];

function storedTheme() {
  const raw = localStorage.getItem(STORAGE_KEY);
  if (!raw) return null;
  try {
    const theme = JSON.parse(raw);
    return theme && typeof theme === 'object' && !Array.isArray(theme) ? theme : null;
  } catch {
    console.warn('[BubbleTheme] Tema de burbujas guardado no válido, se ignora.');
    return null;
  }
}

/** Applies the stored bubble theme; with none (or an unreadable one) removes the six variables. */
export function applyBubbleTheme(root = document.documentElement) {
  const theme = storedTheme();
  for (const [variable, field, fallback] of BUBBLE_VARIABLES) {
    if (!theme) root.style.removeProperty(variable);
    else root.style.setProperty(variable, theme[field] ? String(theme[field]) : fallback);
  }
}
