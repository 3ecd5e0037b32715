// The authorisation matrix (rows in authz-matrix.data.mjs): every REST route and realtime event
// the server lists (GET /app/api/dev/routes) is called by every kind of caller, and each gets what
// its row says. A route or event without a row fails here.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { ROLES, ROUTES, EVENTS, buildWorld } from './authz-matrix.data.mjs';

const key = (method, path) => `${method} ${path}`;

function outcome(res) {
  if (res.status === 200 && res.body && res.body.success === false) return 'hidden';
  return res.body?.code && res.status >= 400 ? [res.status, res.body.code] : res.status;
}

describe('authorisation matrix', () => {
  let server, w, listed;
  before(async () => {
    server = await startServer();
    listed = (await server.api('/api/dev/routes')).body;
    w = await buildWorld(server);
  });
  after(async () => { await server?.stop(); });

  test('every route and event the server handles has a row, and every row a route or event', () => {
    const rows = new Set(ROUTES.map((r) => key(r.method, r.path)));
    const served = new Set(listed.routes.map((r) => key(r.method, r.path)));
    assert.deepEqual([...served].filter((k) => !rows.has(k)), [], 'routes without rows');
    assert.deepEqual([...rows].filter((k) => !served.has(k)), [], 'rows of routes the server does not have');
    assert.equal(rows.size, ROUTES.length, 'one row per route');
    assert.deepEqual([...listed.events].sort(), EVENTS.map((e) => e.event).sort(), 'events and their rows');
    for (const row of [...ROUTES, ...EVENTS]) assert.deepEqual(Object.keys(row.expect).sort(), [...ROLES].sort(), row.path ?? row.event);
  });

  test('each caller gets what its row says on every route', async () => {
    const wrong = [];
    for (const row of ROUTES) {
      for (const role of ROLES) {
        const request = (await row.call?.(w, role)) ?? {};
        const path = (request.path ?? row.path).replace(/^\/app/, '') + (request.query ?? '');
        const token = role === 'anonymous' ? undefined : w.users[role].token;
        let res;
        if (request.form) {
          const form = new FormData();
          for (const [k, v] of Object.entries(request.form)) form.set(k, v);
          const r = await fetch(server.base + path, { method: row.method, headers: token ? { Authorization: `Bearer ${token}` } : {}, body: form });
          const text = await r.text();
          let body = null;
          try { body = JSON.parse(text); } catch { /* a page */ }
          res = { status: r.status, body };
        } else {
          res = await server.api(path, { method: row.method, token, body: request.body });
        }
        const got = outcome(res);
        const want = row.expect[role];
        const same = Array.isArray(want) ? JSON.stringify(got) === JSON.stringify(want) : (Array.isArray(got) ? got[0] === want : got === want);
        if (!same) wrong.push(`${key(row.method, row.path)} as ${role}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
      }
    }
    assert.deepEqual(wrong, []);
  });

  test('each caller gets what its row says on every realtime event', async () => {
    const sockets = { anonymous: await server.connectSocket() };
    for (const role of ROLES.filter((r) => r !== 'anonymous')) sockets[role] = await server.connectSocket({ token: w.users[role].token });
    const wrong = [];
    for (const row of EVENTS) {
      for (const role of ROLES) {
        const ack = await sockets[role].emitWithAck(row.event, row.payload(w, role));
        const got = ack?.success ? true : ack?.code;
        if (got !== row.expect[role]) wrong.push(`${row.event} as ${role}: got ${JSON.stringify(got)}, want ${JSON.stringify(row.expect[role])}`);
      }
    }
    assert.deepEqual(wrong, []);
  });
});
