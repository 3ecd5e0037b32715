// The page registry: pages are found by their exact file name, and the registry agrees with the
// documents in shared/ (each page once, started the way its record says, its module and texts there).
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir, access } from 'node:fs/promises';
import { join } from 'node:path';
import { installDom, importFresh, SHARED_DIR } from './helpers/dom.mjs';

installDom();
const { PAGES, pageFor, fileOf } = await importFresh('js/modules/pageRegistry.js');
const nav = await importFresh('js/modules/navigation.js');

describe('pages are matched by exact file name', () => {
  // Names where one is a part of another; the shorter one first, where a substring test bites.
  const record = (file, extra = {}) => ({ file, start: 'shell', module: file.replace('.html', ''), entry: `init_${file}`, namespaces: [], roles: null, ...extra });
  const pages = [
    record('watch.html'), record('live_watch.html'),
    record('match.html', { roles: ['admin'] }), record('match_search.html'),
    record('profile.html'), record('user_profile.html'),
    record('chat.html', { embeddable: true }), record('group_chat.html'),
  ];
  const cases = [
    ['/watch.html', 'watch.html'],
    ['/live_watch.html?user=3', 'live_watch.html'],
    ['/match.html', 'match.html'],
    ['/match_search.html', 'match_search.html'],
    ['/user_profile.html?id=9', 'user_profile.html'],
    ['/profile.html#top', 'profile.html'],
    ['/group_chat.html', 'group_chat.html'],
    ['/sub/dir/chat.html', 'chat.html'],
    ['/chat.html.bak', null],
    ['/my_watch.html', null],
    ['/watch.htm', null],
    ['/', null],
  ];
  for (const [path, file] of cases) {
    test(`${path} → ${file}`, () => assert.equal(pageFor(path, pages)?.file ?? null, file));
  }

  test('a role rule stays with its own page', () => {
    assert.equal(nav.routeDecision('/match_search.html', { role: 'user' }, pages).action, 'load');
    assert.equal(nav.routeDecision('/match.html', { role: 'user' }, pages).action, 'redirect');
    assert.equal(nav.embeddedRouteFor('/group_chat.html?embed=1', pages), null);
  });

  test('the chat master takes over only the chat list itself', () => {
    assert.equal(nav.chatMasterReplacement('http://a.test/chat_list.html', 1280), 'http://a.test/chat_master.html');
    assert.equal(nav.chatMasterReplacement('http://a.test/group_chat_list.html', 1280), null);
  });

  test('file names of addresses', () => {
    assert.deepEqual(['/', '/a/', '/a/b.html?x=/c.html', 'b.html#/d.html', ''].map(fileOf), ['index.html', 'index.html', 'b.html', 'b.html', 'index.html']);
  });
});

describe('the registry agrees with the documents', async () => {
  const documents = (await readdir(SHARED_DIR)).filter((name) => name.endsWith('.html')).sort();
  const exists = (path) => access(path).then(() => true, () => false);

  test('every document has one record, every record but the planned ones a document', () => {
    assert.deepEqual(PAGES.filter((page) => !page.planned).map((page) => page.file).sort(), documents);
    assert.deepEqual(PAGES.filter((page) => page.planned && documents.includes(page.file)).map((page) => page.file), [], 'built: drop "planned"');
    assert.equal(new Set(PAGES.map((page) => page.file)).size, PAGES.length, 'one record per file');
  });

  for (const page of PAGES.filter((record) => !record.planned)) {
    test(`${page.file}: started as "${page.start}", module, entry and texts present`, async () => {
      const html = await readFile(join(SHARED_DIR, page.file), 'utf8');
      const loadsShell = html.includes('<script type="module" src="js/app.js"></script>');
      const ownModule = `./js/modules/pages/${page.module}.js`;
      if (page.start === 'own') {
        assert.ok(!loadsShell, 'starts without the shell');
        assert.ok(html.includes(ownModule) && html.includes(`${page.entry}(`), 'starts its own module');
      } else {
        assert.ok(loadsShell, 'loads the shell');
        assert.ok(!/src="js\/modules\/pages\//.test(html) && !html.includes(ownModule), 'the shell alone starts the module');
      }
      const mod = await import(new URL(`js/modules/pages/${page.module}.js`, `file://${SHARED_DIR}`).href);
      if (page.entry) assert.equal(typeof mod[page.entry], 'function', page.entry);
      for (const ns of page.namespaces) {
        for (const lang of ['es', 'en']) assert.ok(await exists(join(SHARED_DIR, 'js/modules/i18n', lang, `${ns}.json`)), `${lang}/${ns}.json`);
      }
    });
  }
});
