// The themes page: the list of palettes, trials (builder, random, picture picker), the mode
// button, saving to the library and the chat background of a theme.
import { t } from '../i18n/engine.js';
import { el } from '../dom.js';
import * as state from '../themes/themeState.js';
import { readBackgroundsMap, ThemeMediaDB } from '../themes/mediaDb.js';
import { showTrialWarning, showEntryMenu, showEditChoice, openBuilder } from '../themes/dialogs.js';
import { showToast } from '../ui/toast.js';

const showThemeToast = (text) => showToast(text, 'info', { kind: 'page' });

// Swatch bands of the built-in themes: bg, surface, ui, accent, text.
const SWATCHES = {
  purple: ['#000', '#111', '#222', '#8A2BE2', '#FFF'],
  green: ['#011C13', '#0A2E22', '#133F31', '#26DE9D', '#FFF'],
  rose: ['#2B191D', '#40262C', '#57333B', '#F48A9C', '#FFF'],
  blue: ['#291F37', '#3C3552', '#5D5279', '#9384A9', '#DABFEE'],
};
const BAND_PROPERTIES = ['--color-bg', '--color-surface', '--color-ui', '--color-accent', '--color-text'];
const COLLAPSED_ITEMS = 6;
const LONG_PRESS_MS = 600;

let expanded = false;
const objectUrls = new Map();

const $ = (id) => document.getElementById(id);

/** Runs `action` unless a trial is active outside random mode; then warns instead. */
function guarded(action) {
  if (state.isTrialActive() && !state.isRandomMode()) {
    showTrialWarning({ onSave: saveTrial, onCancel: () => state.cancelTrial() });
    return;
  }
  action();
}

async function saveTrial() {
  const id = await state.saveTrial();
  if (id) showThemeToast(t('tm_saved'));
}

function cornerPicture(id, settings) {
  const img = el('img', { className: 'theme-circle-bg', alt: '', attrs: { draggable: 'false' } });
  const direct = settings.thumbnail || settings.image;
  if (typeof direct === 'string' && direct.startsWith('data:image/')) img.src = direct;
  else if (objectUrls.has(id)) img.src = objectUrls.get(id);
  else {
    ThemeMediaDB.get(id).then((blob) => {
      if (!blob || !String(blob.type).startsWith('image/')) return;
      const url = URL.createObjectURL(blob);
      objectUrls.set(id, url);
      img.src = url;
    }).catch((err) => console.warn('[Themes] Miniatura no disponible:', err));
  }
  return img;
}

// The click a touch sends when it is lifted after a long press belongs to that press: it must
// neither choose the theme nor hit an item of the menu that opened under the finger.
const isPressClick = (circle, event) => event.pointerId === undefined || circle.dataset.longPressed === String(event.pointerId);

function attachEntryMenu(circle, id) {
  let timer = null;
  const open = (x, y, pressPointer) => showEntryMenu(x, y, {
    pressPointer,
    onEdit: () => editEntry(id),
    onDelete: async () => {
      await state.deleteLibraryTheme(id);
      showThemeToast(t('tm_deleted'));
    },
  });
  circle.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    open(event.clientX, event.clientY);
  });
  circle.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || event.pointerType === 'mouse') return;
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      circle.dataset.longPressed = String(event.pointerId);
      navigator.vibrate?.(50);
      open(event.clientX, event.clientY, event.pointerId);
    }, LONG_PRESS_MS);
  });
  for (const type of ['pointerup', 'pointerleave', 'pointercancel']) {
    circle.addEventListener(type, () => { clearTimeout(timer); timer = null; });
  }
}

function themeCircle(id, bands, { label, library = false } = {}) {
  const current = state.currentThemeId() === id;
  const circle = el('button', {
    type: 'button',
    className: `theme-circle${current ? ' is-current' : ''}`,
    dataset: { themeId: id },
    attrs: { role: 'listitem', 'aria-pressed': String(current), title: label || id },
    on: {
      click: (event) => {
        if (circle.dataset.longPressed) {
          const fromPress = isPressClick(circle, event);
          delete circle.dataset.longPressed;
          if (fromPress) return;
        }
        pickTheme(id);
      },
    },
  }, el('span', { className: 'theme-circle-bands' }, bands.map((colour) => el('span', { className: 'theme-band', style: { background: colour } }))));
  const settings = readBackgroundsMap()[id];
  if (settings) circle.append(cornerPicture(id, settings));
  if (library) attachEntryMenu(circle, id);
  return circle;
}

/** Draws the list: "+", library entries (newest first), then the built-in themes. */
export function renderThemeList() {
  const list = $('theme-list');
  if (!list) return;
  const library = state.readLibrary();
  const items = [
    el('button', { type: 'button', className: 'theme-circle theme-add', id: 'theme-add', attrs: { role: 'listitem', title: t('tm_new_theme'), 'aria-label': t('tm_new_theme') }, on: { click: () => openCreateBuilder() } }, '+'),
    ...library.map((entry) => themeCircle(entry.id, BAND_PROPERTIES.map((p) => entry.colors[p] || 'transparent'), { library: true })),
    ...state.BUILT_IN_THEMES.map((id) => themeCircle(id, SWATCHES[id], { label: id })),
  ];
  const canExpand = library.length + 5 > COLLAPSED_ITEMS;
  if (!canExpand) expanded = false;
  list.replaceChildren(...(expanded ? items : items.slice(0, COLLAPSED_ITEMS)));
  const expand = $('theme-expand');
  expand.hidden = !canExpand;
  expand.textContent = expanded ? t('themes_show_less') : t('themes_show_more');
  $('theme-save-btn').hidden = !state.isTrialActive();
  $('theme-mode-btn').textContent = state.currentMode() === 'dark' ? '☀️' : '🌙';
}

function pickTheme(id) {
  if (state.isTrialActive() && id !== state.currentThemeId()) {
    showTrialWarning({ onSave: saveTrial, onCancel: () => state.cancelTrial() });
    return;
  }
  state.chooseTheme(id);
}

function builderFor(start) {
  openBuilder(start, {
    onLive: (name, value) => {
      document.documentElement.style.setProperty(name, value);
      state.markTrial();
    },
    onCreate: (palette) => state.tryPalette(palette),
    onCancel: () => state.cancelTrial(),
  });
}

function openCreateBuilder() {
  guarded(() => builderFor(state.currentPalette()));
}

function editEntry(id) {
  showEditChoice({
    onColors: () => {
      const entry = state.readLibrary().find((e) => e.id === id);
      if (!entry) {
        showThemeToast(t('tm_colors_error'));
        return;
      }
      builderFor(entry.colors);
    },
    onBackground: () => {
      if (state.currentThemeId() !== id) state.chooseTheme(id);
      chooseFile({ backgroundOnly: true });
    },
  });
}

let fileMode = { backgroundOnly: false };
function chooseFile(mode) {
  fileMode = mode;
  const input = $('theme-file');
  input.value = '';
  input.click();
}

async function onFileChosen(file) {
  if (!file) return;
  const { openMediaFlow } = await import('../themes/mediaFlow.js');
  await openMediaFlow(file, { backgroundOnly: fileMode.backgroundOnly, toast: showThemeToast, onSaved: renderThemeList });
}

export async function initThemesPage() {
  state.onThemeChange(renderThemeList);
  renderThemeList();
  $('theme-expand').addEventListener('click', () => {
    expanded = !expanded;
    renderThemeList();
  });
  $('theme-save-btn').addEventListener('click', saveTrial);
  $('theme-mode-btn').addEventListener('click', () => {
    state.switchMode();
    renderThemeList();
  });
  $('theme-random-btn').addEventListener('click', () => guarded(() => state.drawRandom()));
  $('theme-magic-btn').addEventListener('click', () => guarded(() => chooseFile({ backgroundOnly: false })));
  $('theme-file').addEventListener('change', (event) => {
    onFileChosen(event.target.files?.[0]).catch((err) => console.error('[Themes] Error con el archivo:', err));
  });
}
