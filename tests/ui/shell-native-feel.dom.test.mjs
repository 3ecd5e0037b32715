// The native-feel guard (no browser context menu, text selection or image dragging outside
// editable and interactive elements; off in debug mode) and the scroll-bar auto-hide.
import { test, describe, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { installDom, importFresh } from './helpers/dom.mjs';

installDom({ url: 'http://zephyrnest.test/home.html' });

const BODY = `
  <div id="plain"><p id="para">texto</p><img id="pic" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></div>
  <input id="input"><textarea id="area"></textarea>
  <div id="editable" contenteditable="">escribe</div><div id="editable-true" contenteditable="true"><b id="bold">negrita</b></div>
  <div id="plaintext" contenteditable="plaintext-only">solo texto</div><div id="not-editable" contenteditable="false">fijo</div>
  <p id="selectable" class="allow-select">copiable</p>
  <button id="button"><span id="button-inner">ok</span></button><a id="link" href="#"><img id="link-pic" src="x.png"></a>
  <label id="label">etiqueta</label><div id="role-button" role="button">b</div><div id="role-menuitem" role="menuitem">m</div>
  <div id="role-tab" role="tab">t</div><div id="no-block" class="no-native-block"><img id="free-pic" src="y.png"></div>
  <div id="mic-btn">🎤</div><div id="camera-btn">📷</div><div id="scroll-bottom-btn">⬇</div><div id="jump-mention-btn">@</div>
  <div id="draggable" draggable="true">arrastrable</div>`;

/** A page at `url` with the guard started; `storage` is put in place first. */
async function guardedPage(url = 'http://zephyrnest.test/home.html', storage = {}) {
  const dom = new JSDOM(`<!DOCTYPE html><html><body>${BODY}</body></html>`, { url });
  for (const [k, v] of Object.entries(storage)) dom.window.localStorage.setItem(k, v);
  const { startNativeFeelGuard } = await importFresh('js/modules/ui/pageBehaviours.js');
  const started = startNativeFeelGuard(dom.window);
  return { win: dom.window, doc: dom.window.document, started };
}

/** Whether the page kept the browser's default for `type` fired at `target` (an element or text node). */
function keepsDefault(win, target, type) {
  const Kind = type === 'dragstart' ? win.Event : win.MouseEvent;
  return target.dispatchEvent(new Kind(type, { bubbles: true, cancelable: true }));
}

describe('native-feel guard', () => {
  // [target: element id, or id + "/text" for its first text node; context menu and selection kept?]
  const cases = [
    ['plain', false], ['para/text', false], ['not-editable/text', false], ['draggable', false],
    ['input', true], ['area', true], ['editable/text', true], ['bold/text', true], ['plaintext/text', true],
    ['selectable/text', true], ['button-inner/text', true], ['link', true], ['label/text', true],
    ['role-button', true], ['role-menuitem/text', true], ['role-tab', true], ['no-block', true],
    ['mic-btn', true], ['camera-btn/text', true], ['scroll-bottom-btn', true], ['jump-mention-btn', true],
  ];
  for (const [where, kept] of cases) {
    test(`${where}: context menu and selection ${kept ? 'allowed' : 'blocked'}`, async () => {
      const { win, doc } = await guardedPage();
      const [id, part] = where.split('/');
      const node = part === 'text' ? doc.getElementById(id).firstChild : doc.getElementById(id);
      assert.equal(keepsDefault(win, node, 'contextmenu'), kept, 'contextmenu');
      assert.equal(keepsDefault(win, node, 'selectstart'), kept, 'selectstart');
    });
  }

  const drags = [['pic', false], ['link-pic', true], ['free-pic', true], ['draggable', true], ['para', true]];
  for (const [id, kept] of drags) {
    test(`dragging #${id}: ${kept ? 'allowed' : 'blocked'}`, async () => {
      const { win, doc } = await guardedPage();
      assert.equal(keepsDefault(win, doc.getElementById(id), 'dragstart'), kept);
    });
  }

  const debugCases = [
    ['?debug=1', {}, true], ['?debug=true', {}, true], ['', { debug_native_feel: '1' }, true],
    ['?debug=0', {}, false], ['?debug=yes', {}, false], ['', { debug_native_feel: '0' }, false],
  ];
  for (const [query, storage, off] of debugCases) {
    test(`debug ${query || JSON.stringify(storage)}: guard ${off ? 'off' : 'on'}`, async () => {
      const { win, doc, started } = await guardedPage(`http://zephyrnest.test/home.html${query}`, storage);
      assert.equal(started, !off);
      assert.equal(doc.documentElement.classList.contains('debug-native-feel'), off);
      assert.equal(keepsDefault(win, doc.getElementById('plain'), 'contextmenu'), off);
      assert.equal(keepsDefault(win, doc.getElementById('pic'), 'dragstart'), off);
    });
  }

  test('nativeFeelDebug on the console sets and removes the stored switch', async () => {
    const { win } = await guardedPage();
    win.nativeFeelDebug(true);
    assert.equal(win.localStorage.getItem('debug_native_feel'), '1');
    win.nativeFeelDebug(false);
    assert.equal(win.localStorage.getItem('debug_native_feel'), null);
  });
});

describe('scroll-bar auto-hide', () => {
  let win;
  let root;
  let start;
  beforeEach(async () => {
    mock.timers.enable({ apis: ['setTimeout'] });
    win = new JSDOM('<!DOCTYPE html><html><body><div id="box"><p>x</p></div></body></html>', { url: 'http://zephyrnest.test/home.html' }).window;
    root = win.document.documentElement;
    ({ startScrollbarAutoHide: start } = await importFresh('js/modules/ui/pageBehaviours.js'));
    start(win);
  });
  afterEach(() => mock.timers.reset());
  const scrolling = () => root.classList.contains('is-scrolling');

  const movements = [
    ['a scroll of an inner element', () => win.document.getElementById('box').dispatchEvent(new win.Event('scroll'))],
    ['a scroll of the page', () => win.document.dispatchEvent(new win.Event('scroll'))],
    ['a touch movement', () => win.document.getElementById('box').dispatchEvent(new win.Event('touchmove', { bubbles: true }))],
    ['a wheel turn', () => win.document.querySelector('p').dispatchEvent(new win.Event('wheel', { bubbles: true }))],
  ];
  for (const [what, move] of movements) {
    test(`${what} shows the bars until 1 s after the last movement`, () => {
      assert.equal(scrolling(), false);
      move();
      assert.equal(scrolling(), true);
      mock.timers.tick(600);
      move();
      mock.timers.tick(999);
      assert.equal(scrolling(), true, 'a later movement starts the second again');
      mock.timers.tick(1);
      assert.equal(scrolling(), false);
    });
  }

  test('other windows are watched too; a second start in the same one adds nothing', () => {
    let added = 0;
    const add = win.document.addEventListener.bind(win.document);
    win.document.addEventListener = (...args) => { added += 1; return add(...args); };
    start(win);
    assert.equal(added, 0);
    const other = new JSDOM('<!DOCTYPE html><html><body></body></html>').window;
    start(other);
    other.document.dispatchEvent(new other.Event('wheel'));
    assert.equal(other.document.documentElement.classList.contains('is-scrolling'), true);
    mock.timers.tick(1000);
    assert.equal(other.document.documentElement.classList.contains('is-scrolling'), false);
  });
});
