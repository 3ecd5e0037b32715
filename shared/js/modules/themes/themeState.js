// The theme state kept in local storage: current theme and mode, the trial of an unsaved palette,
// the library of the user's palettes and the palette applied to the page's root element.
import { PROPERTIES, getAdaptedPalette, generateRandomPalette, paletteMode } from './palette.js';
import { ThemeMediaDB, readBackgroundsMap, writeBackgroundsMap } from './mediaDb.js';

export const BUILT_IN_THEMES = ['purple', 'green', 'rose', 'blue'];
const KEYS = {
  theme: 'app-theme', mode: 'app-mode', custom: 'custom-theme-data', trial: 'theme-preview-active',
  library: 'app-theme-library', original: 'original-custom-theme', originalMode: 'original-custom-mode',
  stable: 'last-stable-theme', stableColors: 'last-stable-colors',
};

let randomMode = false;
const listeners = new Set();

/** `fn` runs after every change of the applied theme (the page redraws its list and buttons). */
export function onThemeChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
function changed() {
  for (const fn of listeners) fn();
}

export const isRandomMode = () => randomMode;
export function setRandomMode(on) {
  randomMode = Boolean(on);
}
export const currentThemeId = () => localStorage.getItem(KEYS.theme) || 'purple';
export const currentMode = () => (localStorage.getItem(KEYS.mode) === 'light' ? 'light' : 'dark');
export const isTrialActive = () => localStorage.getItem(KEYS.trial) === 'true';
export const isLibraryId = (id) => String(id).startsWith('lib-');

function readJson(key) {
  try {
    const value = JSON.parse(localStorage.getItem(key) || 'null');
    return value && typeof value === 'object' ? value : null;
  } catch {
    console.warn(`[Themes] ${key} ilegible, se ignora.`);
    return null;
  }
}

/** The library entries (newest first), each with an id and a palette object. */
export function readLibrary() {
  const list = readJson(KEYS.library);
  return Array.isArray(list) ? list.filter((e) => e && isLibraryId(e.id) && e.colors && typeof e.colors === 'object') : [];
}
function writeLibrary(list) {
  localStorage.setItem(KEYS.library, JSON.stringify(list));
}

export const originalPalette = () => readJson(KEYS.original);

/** Sets the seven colour properties of `palette` on the root element. */
export function setRootPalette(palette, root = document.documentElement) {
  for (const name of PROPERTIES) {
    if (typeof palette?.[name] === 'string') root.style.setProperty(name, palette[name]);
  }
}

/** The palette the page shows now (computed values of the root). */
export function currentPalette(root = document.documentElement) {
  const style = getComputedStyle(root);
  return Object.fromEntries(PROPERTIES.map((name) => [name, style.getPropertyValue(name).trim()]));
}

/** Applies `palette`; as a preview it becomes a trial of the theme "custom". */
export function applyManualPalette(palette, preview) {
  setRootPalette(palette);
  localStorage.setItem(KEYS.custom, JSON.stringify(palette));
  if (preview) {
    localStorage.setItem(KEYS.trial, 'true');
    localStorage.setItem(KEYS.theme, 'custom');
    document.documentElement.setAttribute('data-theme', 'custom');
  } else {
    localStorage.removeItem(KEYS.trial);
  }
  changed();
}

/** Marks a trial without a full palette yet (the builder changes single properties). */
export function markTrial() {
  localStorage.setItem(KEYS.trial, 'true');
  changed();
}

/** Applies a built-in theme: its colours come from the style sheet. */
export function applyBuiltIn(id) {
  for (const key of [KEYS.custom, KEYS.original, KEYS.trial]) localStorage.removeItem(key);
  const root = document.documentElement;
  for (const name of PROPERTIES) root.style.removeProperty(name);
  root.setAttribute('data-theme', id);
  changed();
}

function applyLibraryColors(id, colors) {
  const ownMode = paletteMode(colors);
  localStorage.setItem(KEYS.original, JSON.stringify(colors));
  localStorage.setItem(KEYS.originalMode, ownMode);
  document.documentElement.setAttribute('data-theme', id);
  applyManualPalette(ownMode === currentMode() ? colors : getAdaptedPalette(colors, currentMode()), false);
}

function rememberStable(id, colors) {
  localStorage.setItem(KEYS.theme, id);
  localStorage.setItem(KEYS.stable, id);
  if (colors) localStorage.setItem(KEYS.stableColors, JSON.stringify(colors));
}

/** Makes `id` the current theme (no trial may be active). */
export function chooseTheme(id) {
  randomMode = false;
  const entry = isLibraryId(id) ? readLibrary().find((e) => e.id === id) : null;
  if (isLibraryId(id) && !entry) id = 'purple';
  // The chosen theme is also the one a later trial returns to when cancelled.
  rememberStable(id, entry?.colors);
  if (entry) applyLibraryColors(id, entry.colors);
  else applyBuiltIn(id);
}

/** Ends a trial and returns to the last stable theme. */
export function cancelTrial() {
  localStorage.removeItem(KEYS.trial);
  randomMode = false;
  const id = localStorage.getItem(KEYS.stable) || 'purple';
  const colors = readJson(KEYS.stableColors);
  rememberStable(id);
  if (isLibraryId(id) && colors) applyLibraryColors(id, colors);
  else applyBuiltIn(id);
}

/** Applies a new random palette for the current mode as a trial and turns random mode on. */
export function drawRandom(random = Math.random) {
  randomMode = true;
  const palette = generateRandomPalette(currentMode(), random);
  localStorage.setItem(KEYS.original, JSON.stringify(palette));
  localStorage.setItem(KEYS.originalMode, currentMode());
  applyManualPalette(palette, true);
  return palette;
}

/** Tries `palette` as made by the user (builder or picker). */
export function tryPalette(palette, { random = false } = {}) {
  randomMode = random;
  localStorage.setItem(KEYS.original, JSON.stringify(palette));
  localStorage.setItem(KEYS.originalMode, paletteMode(palette));
  applyManualPalette(palette, true);
}

/** Flips between dark and light; custom palettes follow with their own or adapted colours. */
export function switchMode() {
  const mode = currentMode() === 'dark' ? 'light' : 'dark';
  localStorage.setItem(KEYS.mode, mode);
  document.documentElement.setAttribute('data-mode', mode);
  const id = currentThemeId();
  if (randomMode) {
    applyManualPalette(generateRandomPalette(mode), true);
  } else if (id === 'custom' || isLibraryId(id)) {
    const original = originalPalette();
    const own = localStorage.getItem(KEYS.originalMode);
    const palette = original && own === mode ? original : getAdaptedPalette(original || currentPalette(), mode);
    if (id === 'custom' || readJson(KEYS.custom)) applyManualPalette(palette, isTrialActive());
  } else {
    changed();
  }
  return mode;
}

async function moveBackground(from, to) {
  const map = readBackgroundsMap();
  if (!map[from]) return;
  try {
    const blob = await ThemeMediaDB.get(from);
    if (blob) await ThemeMediaDB.put(to, blob);
    if (from === 'custom') await ThemeMediaDB.delete('custom');
  } catch (err) {
    console.error('[Themes] No se pudo mover el fondo al nuevo tema:', err);
  }
  map[to] = map[from];
  if (from === 'custom') delete map.custom;
  writeBackgroundsMap(map);
}

/** Saves the palette being tried as a new library entry; returns its id, or null without one. */
export async function saveTrial(now = Date.now()) {
  const palette = readJson(KEYS.custom);
  if (!palette) return null;
  const id = `lib-${now}`;
  await moveBackground(currentThemeId() || 'custom', id);
  writeLibrary([{ id, colors: palette }, ...readLibrary()]);
  localStorage.setItem(KEYS.original, JSON.stringify(palette));
  localStorage.setItem(KEYS.originalMode, currentMode());
  rememberStable(id, palette);
  localStorage.removeItem(KEYS.trial);
  randomMode = false;
  document.documentElement.setAttribute('data-theme', id);
  changed();
  return id;
}

/** Removes a library entry with its background; the current one gives way to "purple". */
export async function deleteLibraryTheme(id) {
  writeLibrary(readLibrary().filter((e) => e.id !== id));
  const map = readBackgroundsMap();
  if (map[id]) {
    delete map[id];
    writeBackgroundsMap(map);
  }
  await ThemeMediaDB.delete(id).catch((err) => console.error('[Themes] No se pudo borrar el fondo:', err));
  if (localStorage.getItem(KEYS.stable) === id) {
    localStorage.removeItem(KEYS.stableColors);
    localStorage.setItem(KEYS.stable, 'purple');
  }
  if (currentThemeId() === id) chooseTheme('purple');
  else changed();
}
