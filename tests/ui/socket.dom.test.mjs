// The shared connection against a Socket.IO 4.7.5 server on loopback, using the very client
// library the pages ship in libs/.
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { Server } from 'socket.io';
import { installDom, importFresh, SHARED_DIR } from './helpers/dom.mjs';
import { installFakeLocation } from './helpers/doubles.mjs';

const libraryShipped = existsSync(join(SHARED_DIR, 'libs/socket.io/socket.io.esm.min.js'));
const skip = libraryShipped ? false : 'shared/libs is missing: run `node tools/copy-libs.mjs`';

let httpServer;
let io;
let origin;
const authentications = [];

before(async () => {
  httpServer = createServer();
  io = new Server(httpServer, { path: '/app/socket.io/' });
  io.on('connection', (s) => s.on('authenticate', (...args) => authentications.push({ id: s.id, args })));
  await new Promise((r) => httpServer.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${httpServer.address().port}`;
});
after(async () => {
  dom?.window.close();
  io.close();
  await new Promise((r) => httpServer.close(r));
});

// One window for the whole file: the client library binds its window when first loaded.
let dom;
let page;
function openPage(path, { embedded = false } = {}) {
  if (!dom) {
    dom = installDom({ url: `${origin}/` });
    globalThis.XMLHttpRequest = dom.window.XMLHttpRequest;
    globalThis.WebSocket = dom.window.WebSocket;
  }
  localStorage.clear();
  document.documentElement.classList.toggle('embedded', embedded);
  return { nav: installFakeLocation(`${origin}${path}`) };
}
const nextAuthentication = (count) =>
  new Promise((resolve) => {
    const poll = () => (authentications.length >= count ? resolve(authentications[count - 1]) : setTimeout(poll, 10));
    poll();
  });

beforeEach(() => {
  authentications.length = 0;
});
afterEach(() => {
  window.socket?.disconnect();
  delete window.socket;
});

test('without a token no connection is opened and null is not remembered', { skip }, async () => {
  page = openPage('/home.html');
  const sockets = await importFresh('js/modules/socket.js');
  assert.equal(await sockets.getSocket(), null);
  assert.equal(io.engine.clientsCount, 0);
  localStorage.setItem('authToken', 'tok');
  const s = await sockets.getSocket();
  assert.ok(s);
  await nextAuthentication(1);
});

test('one shared connection per page; it authenticates as the main window on every connect', { skip }, async () => {
  page = openPage('/home.html');
  localStorage.setItem('authToken', 'tok-main');
  const sockets = await importFresh('js/modules/socket.js');
  const [a, b] = await Promise.all([sockets.getSocket(), sockets.getSocket()]);
  assert.equal(a, b);
  assert.equal(await sockets.getSocket(), a);
  assert.equal(window.socket, a);
  const first = await nextAuthentication(1);
  assert.deepEqual(first.args, ['tok-main', 'main_app']);
  assert.equal(sockets.isPresenceBootstrapStarted(), true);

  // Drop the transport: the library reconnects by itself and the page authenticates again.
  for (const s of io.sockets.sockets.values()) s.conn.close();
  const second = await nextAuthentication(2);
  assert.deepEqual(second.args, ['tok-main', 'main_app']);
  assert.notEqual(second.id, first.id);
  assert.equal(sockets.isPresenceBootstrapStarted(), true);
});

test('a page inside a frame authenticates as embed- plus its file name and starts no presence', { skip }, async () => {
  const cases = [['/chat.html?embed=1', 'embed-chat.html'], ['/', 'embed-unknown']];
  for (const [path, type] of cases) {
    authentications.length = 0;
    page = openPage(path, { embedded: true });
    localStorage.setItem('authToken', 'tok-frame');
    const sockets = await importFresh('js/modules/socket.js');
    await sockets.getSocket();
    assert.deepEqual((await nextAuthentication(1)).args, ['tok-frame', type]);
    assert.equal(sockets.isPresenceBootstrapStarted(), false);
    window.socket.disconnect();
  }
});

test('"account_suspended" sends the page to the ban screen', { skip }, async () => {
  page = openPage('/home.html');
  localStorage.setItem('authToken', 'tok');
  const sockets = await importFresh('js/modules/socket.js');
  await sockets.getSocket();
  await nextAuthentication(1);
  const cases = [
    [{ permanent: false, reason: 'spam', bannedUntil: '2031-05-06T07:08:09.000Z' }, { permanent: '0', reason: 'spam', until: '2031-05-06T07:08:09.000Z' }],
    [{ permanent: true }, { permanent: '1', reason: '' }],
  ];
  for (const [payload, query] of cases) {
    const before = page.nav.visits.length;
    io.emit('account_suspended', payload);
    await new Promise((resolve) => {
      const poll = () => (page.nav.visits.length > before ? resolve() : setTimeout(poll, 10));
      poll();
    });
    const url = page.nav.visits.at(-1).url;
    assert.ok(url.startsWith('banned.html?'), url);
    assert.deepEqual(Object.fromEntries(new URLSearchParams(url.split('?')[1])), query);
  }
});
