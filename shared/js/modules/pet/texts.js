// Texts of the "pet" namespace: single texts through the localisation engine and the text lists
// (arrays in the namespace) from which one entry is drawn.
import { t, dict } from '../i18n/engine.js';
import { pickRandom } from './rules.js';

const fill = (text, params = {}) =>
  Object.entries(params).reduce((out, [name, value]) => out.split(`{${name}}`).join(String(value)), text);

export const tr = (key, params) => t(key, params);

// The entries of a text list; a missing list shows its key, like a missing text does.
export function textList(key) {
  const entries = Array.isArray(dict[key]) ? dict[key].filter((entry) => typeof entry === 'string' && entry) : [];
  return entries.length ? entries : [key];
}

export const randomText = (key, random, params) => fill(pickRandom(textList(key), random), params);

export function listText(key, index, params) {
  const entries = textList(key);
  return fill(entries[Math.min(index, entries.length - 1)], params);
}
