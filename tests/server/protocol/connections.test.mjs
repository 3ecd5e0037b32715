// Connection limits of the real server: past its connection cap a new connection gets a clear
// 503 "SERVER_FULL"; with the cap derived from a low open-file limit the server keeps answering;
// and when accepting fails for want of file descriptors, the listener pauses and logs once per
// interval instead of spinning, then serves again once connections go.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { serverBinary } from '../helpers/server.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the server under `prlimit --nofile=N:N` (when given) with the [http] settings.
async function start({ nofile, http }) {
  const dataDir = await mkdtemp(path.join(tmpdir(), 'zn-conn-'));
  const config = path.join(dataDir, 'test.ini');
  await writeFile(config, '[http]\n' + Object.entries(http).map(([k, v]) => `${k} = ${v}`).join('\n') + '\n');
  const args = ['--listen', '127.0.0.1:0', '--data', dataDir, '--config', config];
  const child = nofile
    ? spawn('prlimit', [`--nofile=${nofile}:${nofile}`, '--', serverBinary(), ...args])
    : spawn(serverBinary(), args);
  let logs = '';
  child.stdout.on('data', (d) => { logs += d; });
  child.stderr.on('data', (d) => { logs += d; });
  const port = await new Promise((resolve, reject) => {
    const check = setInterval(() => {
      const m = logs.match(/Escuchando en http:\/\/[^:]+:(\d+)/);
      if (m) { clearInterval(check); resolve(Number(m[1])); }
    }, 20);
    child.once('exit', (code) => { clearInterval(check); reject(new Error(`server exited ${code}: ${logs}`)); });
  });
  return {
    port,
    logs: () => logs,
    async stop() {
      const exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));
      child.kill('SIGTERM');
      const result = await exited;
      await rm(dataDir, { recursive: true, force: true });
      return result;
    },
  };
}

// Opens n idle connections; resolves once each is connected (accepted or waiting in the backlog).
async function openIdle(port, n) {
  const sockets = [];
  for (let i = 0; i < n; i++) {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    sockets.push(s);
    await new Promise((r) => { s.once('connect', r); s.once('close', r); });
  }
  return sockets;
}

// One GET on a new connection: { status, body } or null when the connection failed.
function get(port, target = '/app/api/user/me') {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    let data = '';
    s.on('data', (d) => { data += d; });
    s.on('error', () => resolve(null));
    s.on('close', () => {
      if (!data) return resolve(null);
      resolve({ status: Number(data.split(' ')[1]), body: data.slice(data.indexOf('\r\n\r\n') + 4) });
    });
    s.on('connect', () => s.write(`GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`));
  });
}

// Retries until the server answers something else than 503 (connections closing on its side).
async function answered(port) {
  for (;;) {
    const r = await get(port);
    if (r && r.status !== 503) return r;
    await sleep(50);
  }
}

describe('connection limits', () => {
  it('refuses connections past max_connections with 503 and serves again when they go', async () => {
    const server = await start({ http: { max_connections: 5 } });
    try {
      const idle = await openIdle(server.port, 5);
      const refused = await get(server.port);
      assert.equal(refused.status, 503);
      assert.equal(JSON.parse(refused.body).code, 'SERVER_FULL');
      for (const s of idle) s.destroy();
      assert.equal((await answered(server.port)).status, 401);
    } finally {
      assert.deepEqual(await server.stop(), { code: 0, signal: null });
    }
  });

  it('derives the cap from a low open-file limit and keeps a reserve for everything else', async () => {
    const server = await start({ nofile: 200, http: { reserved_fds: 100 } });
    try {
      const idle = await openIdle(server.port, 130);
      // Past the cap (200 - 100) new connections are refused clearly, and a request that needs
      // the database still works once there is room.
      const refused = await get(server.port);
      assert.equal(refused?.status, 503);
      for (const s of idle.slice(0, 40)) s.destroy();
      assert.equal((await answered(server.port)).status, 401);
      for (const s of idle) s.destroy();
    } finally {
      assert.deepEqual(await server.stop(), { code: 0, signal: null });
    }
    assert.doesNotMatch(server.logs(), /accept:/);
  });

  it('pauses and logs once per interval when no descriptor is left, then accepts again', async () => {
    // A cap above the file limit: accepting itself fails once the descriptors run out.
    const server = await start({ nofile: 120, http: { max_connections: 100000, reserved_fds: 0 } });
    try {
      assert.match(server.logs(), /max_connections 100000 is above the open-file limit 120/);
      const idle = await openIdle(server.port, 200);
      // A few more attempts while the descriptors are exhausted.
      for (let i = 0; i < 5; i++) await openIdle(server.port, 1).then((s) => s[0].destroy());
      for (const s of idle) s.destroy();
      assert.equal((await answered(server.port)).status, 401);
      const lines = server.logs().split('\n').filter((l) => l.includes('[http] accept:'));
      assert.ok(lines.length >= 1 && lines.length <= 2, `accept failures logged ${lines.length} times:\n${lines.slice(0, 5).join('\n')}`);
      assert.match(lines[0], /Too many open files/);
    } finally {
      assert.deepEqual(await server.stop(), { code: 0, signal: null });
    }
  });
});
