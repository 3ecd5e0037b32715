// What the chat reads from the pickers' and the shop's local settings: the emoji collections and
// the equipped bubble theme.

function readJson(key, fallback) {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return fallback;
    const value = JSON.parse(raw);
    return value ?? fallback;
  } catch {
    return fallback;
  }
}

/** The pack of a custom emoji file: {name, emojis, isPrivate}. */
export function emojiPackFor(file) {
  const collections = readJson('emojiCollections', {});
  const settings = readJson('emojiPacksSettings', {});
  const name = Object.keys(collections).find((key) => Array.isArray(collections[key]) && collections[key].includes(file)) || null;
  const setting = name ? settings[name] : null;
  const isPrivate = Boolean(setting && typeof setting === 'object' ? setting.isPrivate : setting);
  return { name, emojis: name ? collections[name] : [], isPrivate };
}

/** The equipped bubble theme ("active_bubble_theme"), or null. */
export function activeBubbleTheme() {
  const theme = readJson('active_bubble_theme', null);
  return theme && typeof theme === 'object' ? theme : null;
}
