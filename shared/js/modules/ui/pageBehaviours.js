// Small behaviours every page gets from the shell: the native-feel guard, the scroll-bar
// auto-hide and the "img-loaded" class on images.
const SCROLL_IDLE_MS = 1000;
const DEBUG_KEY = 'debug_native_feel';
const EDITABLE = 'input, textarea, [contenteditable]:not([contenteditable="false"]), .allow-select';
const INTERACTIVE = [
  'button', 'a', 'label', '[role="button"]', '[role="menuitem"]', '[role="tab"]', '.no-native-block',
  '#mic-btn', '#camera-btn', '#scroll-bottom-btn', '#jump-mention-btn',
].join(', ');

function nativeFeelDebugOn(win) {
  const flag = new URLSearchParams(win.location.search).get('debug');
  return flag === '1' || flag === 'true' || win.localStorage.getItem(DEBUG_KEY) === '1';
}

const win = () => globalThis.window;

// Selection starts on a text node, so the element the event concerns may be its parent.
function elementOf(target) {
  if (target?.nodeType === 1) return target;
  return target?.parentElement ?? null;
}

function allowed(target) {
  return Boolean(elementOf(target)?.closest(`${EDITABLE}, ${INTERACTIVE}`));
}

/** Suppresses the context menu, text selection and image dragging outside editable and interactive elements. */
export function startNativeFeelGuard(w = win()) {
  w.nativeFeelDebug = (on) => {
    if (on) w.localStorage.setItem(DEBUG_KEY, '1');
    else w.localStorage.removeItem(DEBUG_KEY);
  };
  if (nativeFeelDebugOn(w)) {
    w.document.documentElement.classList.add('debug-native-feel');
    return false;
  }
  const doc = w.document;
  doc.addEventListener('contextmenu', (e) => { if (!allowed(e.target)) e.preventDefault(); });
  doc.addEventListener('selectstart', (e) => { if (!allowed(e.target)) e.preventDefault(); });
  doc.addEventListener('dragstart', (e) => {
    if (e.target?.tagName === 'IMG' && !allowed(e.target)) e.preventDefault();
  });
  return true;
}

const watchedDocuments = new WeakSet();
/** Adds "is-scrolling" to the root while the user scrolls; removed 1 s after the last movement. */
export function startScrollbarAutoHide(w = win()) {
  if (watchedDocuments.has(w.document)) return;
  watchedDocuments.add(w.document);
  const root = w.document.documentElement;
  let timer = null;
  const onMove = () => {
    root.classList.add('is-scrolling');
    clearTimeout(timer);
    timer = setTimeout(() => root.classList.remove('is-scrolling'), SCROLL_IDLE_MS);
  };
  w.document.addEventListener('scroll', onMove, { capture: true, passive: true });
  w.document.addEventListener('touchmove', onMove, { passive: true });
  w.document.addEventListener('wheel', onMove, { passive: true });
}

/** Every image gets "img-loaded" once it loads or fails (load and error do not bubble: captured). */
export function markLoadedImages(w = win()) {
  const mark = (e) => { if (e.target?.tagName === 'IMG') e.target.classList.add('img-loaded'); };
  w.document.addEventListener('load', mark, true);
  w.document.addEventListener('error', mark, true);
  for (const img of w.document.images) if (img.complete) img.classList.add('img-loaded');
}
