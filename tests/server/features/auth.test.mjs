// Sign-in, registration and reset against the real server with a fresh data folder.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { startServer } from '../helpers/server.mjs';

const b64url = (v) => Buffer.from(typeof v === 'string' ? v : JSON.stringify(v)).toString('base64url');

describe('accounts', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(async () => { await server?.stop(); });

  test('registration with the mailed code, then the user record', async () => {
    const email = 'ana@example.com';
    const sent = await server.api('/api/auth/send-verification', { body: { email: ' Ana@Example.com ' } });
    assert.equal(sent.status, 200);
    assert.equal(sent.body.success, true);
    const mail = (await server.outbox()).at(-1);
    assert.equal(mail.to, email);
    assert.match(mail.code, /^\d{6}$/);
    assert.ok(mail.subject && mail.text.includes(mail.code));
    assert.ok(server.logs().includes(mail.code), 'development mode prints each code too');

    const acceptedTermsAt = '2026-05-01T10:00:00.000Z';
    const reg = await server.api('/api/auth/register', {
      body: { email, password: 'Secreto1!', code: mail.code, username: 'Ana', acceptedTermsAt },
    });
    assert.equal(reg.status, 200, reg.text);
    assert.equal(reg.body.success, true);
    const [, payload] = reg.body.token.split('.');
    const claims = JSON.parse(Buffer.from(payload, 'base64url'));
    assert.equal(claims.role, 'user');
    assert.equal(typeof claims.userId, 'number');
    assert.ok(claims.exp > Date.now() / 1000);

    const me = await server.api('/api/user/me', { token: reg.body.token, headers: { 'Content-Type': 'application/json' } });
    assert.equal(me.status, 200, me.text);
    assert.equal(me.body.success, true);
    const u = me.body.data;
    assert.equal(u.userId, claims.userId);
    assert.equal(u.id, claims.userId);
    assert.equal(u.username, 'Ana');
    assert.equal(u.role, 'user');
    assert.equal(u.acceptedTermsAt, acceptedTermsAt);
    for (const key of ['profile_pic_url', 'cover_pic_url', 'bio_bg_url', 'bio', 'equipped_frame']) assert.equal(typeof u[key], 'string', key);
    for (const key of ['coins', 'level', 'progress']) assert.equal(typeof u[key], 'number', key);
    assert.ok(u.profile_pic_url.includes('default'), 'no picture of their own yet');
    assert.deepEqual(u.social_links, {});
    assert.ok('age' in u && 'gender' in u && 'profile_music' in u);
    assert.ok(!('password_hash' in u) && !JSON.stringify(u).includes('argon2'));

    // A change made by the operator command shows in the very next read.
    await server.admin('set-role', '--user', email, '--role', 'moderator');
    assert.equal((await server.api('/api/user/me', { token: reg.body.token })).body.data.role, 'moderator');

    const login = await server.api('/api/auth/login', { body: { email: 'ANA@example.com', password: 'Secreto1!' } });
    assert.equal(login.status, 200);
    assert.ok(login.body.token);
  });

  test('refusals carry a clear message and code', async () => {
    const taken = await server.registerUser({ email: 'taken@example.com', username: 'Taken' });
    await server.api('/api/auth/send-verification', { body: { email: 'fresh@example.com' } });
    const code = await server.lastCode('fresh@example.com');
    const now = new Date().toISOString();
    const cases = [
      ['send to a malformed address', '/api/auth/send-verification', { email: 'no-at-sign' }, 400, 'INVALID_EMAIL'],
      ['username in use', '/api/auth/register', { email: 'fresh@example.com', password: 'Secreto1!', code, username: 'taken', acceptedTermsAt: now }, 409, 'USERNAME_TAKEN'],
      ['password without symbol', '/api/auth/register', { email: 'fresh@example.com', password: 'Secreto11', code, username: 'Fresh', acceptedTermsAt: now }, 400, 'WEAK_PASSWORD'],
      ['terms not accepted', '/api/auth/register', { email: 'fresh@example.com', password: 'Secreto1!', code, username: 'Fresh' }, 400, 'TERMS_REQUIRED'],
      ['wrong code', '/api/auth/register', { email: 'fresh@example.com', password: 'Secreto1!', code: code === '111111' ? '222222' : '111111', username: 'Fresh', acceptedTermsAt: now }, 400, 'INVALID_CODE'],
      ['wrong password', '/api/auth/login', { email: taken.email, password: 'Secreto2!' }, 401, 'INVALID_CREDENTIALS'],
      ['unknown address', '/api/auth/login', { email: 'nobody@example.com', password: 'Secreto1!' }, 401, 'INVALID_CREDENTIALS'],
      ['empty body', '/api/auth/login', '', 400, 'CREDENTIALS_REQUIRED'],
      ['field of the wrong type', '/api/auth/login', { email: 42, password: 'x' }, 400, 'INVALID_FIELD'],
      ['google sign-in', '/api/auth/google', { token: 'x' }, 400, 'NOT_CONFIGURED'],
    ];
    for (const [name, endpoint, body, status, errCode] of cases) {
      const res = await server.api(endpoint, { method: 'POST', body, headers: { 'Content-Type': 'application/json' } });
      assert.equal(res.status, status, `${name}: ${res.text}`);
      assert.equal(res.body.success, false, name);
      assert.equal(res.body.code, errCode, name);
      assert.ok(res.body.message.length > 5, name);
    }
    const bad = await server.api('/api/auth/login', { body: '{"email":', headers: { 'Content-Type': 'application/json' } });
    assert.equal(bad.status, 400);
    assert.ok(bad.body.message);
    // After all those refusals the code still registers the account.
    const ok = await server.api('/api/auth/register', { body: { email: 'fresh@example.com', password: 'Secreto1!', code, username: 'Fresh', acceptedTermsAt: now } });
    assert.equal(ok.status, 200, ok.text);
  });

  test('asking for a code tells nothing about whether the address has an account', async () => {
    const owner = await server.registerUser({ email: 'owner@example.com', username: 'Owner' });
    const before = (await server.outbox()).length;
    const registered = await server.api('/api/auth/send-verification', { body: { email: ' OWNER@example.com ' } });
    const fresh = await server.api('/api/auth/send-verification', { body: { email: 'newcomer@example.com' } });
    assert.deepEqual([registered.status, registered.body], [fresh.status, fresh.body]);
    assert.equal(registered.status, 200);
    const mails = (await server.outbox()).slice(before);
    const notice = mails.find((m) => m.to === owner.email);
    assert.ok(notice, 'the owner hears of it');
    assert.ok(!notice.code && !/\d{6}/.test(notice.text), 'a notice, no code');
    assert.ok(mails.find((m) => m.to === 'newcomer@example.com').code);
    // Registering with a guessed code answers like for any address without a code.
    const now = new Date().toISOString();
    for (const email of [owner.email, 'stranger@example.com']) {
      const res = await server.api('/api/auth/register', { body: { email, password: 'Secreto1!', code: '123456', username: `N${Date.now() % 1e6}`, acceptedTermsAt: now } });
      assert.deepEqual([res.status, res.body.code], [400, 'INVALID_CODE'], email);
    }
  });

  test('forgot and reset password without telling whether the address exists', async () => {
    const user = await server.registerUser();
    const before = (await server.outbox()).length;
    const unknown = await server.api('/api/auth/forgot-password', { body: { email: 'ghost@example.com' } });
    const known = await server.api('/api/auth/forgot-password', { body: { email: user.email } });
    assert.equal(unknown.status, 200);
    assert.deepEqual(known.body, unknown.body);
    const mails = (await server.outbox()).slice(before);
    assert.deepEqual(mails.map((m) => m.to), [user.email]);

    const weak = await server.api('/api/auth/reset-password', { body: { email: user.email, code: mails[0].code, newPassword: 'short' } });
    assert.equal(weak.status, 400);
    const reset = await server.api('/api/auth/reset-password', { body: { email: user.email, code: mails[0].code, newPassword: 'Nueva123!' } });
    assert.equal(reset.status, 200, reset.text);
    assert.equal(reset.body.success, true);
    assert.equal((await server.api('/api/auth/login', { body: { email: user.email, password: user.password } })).status, 401);
    assert.equal((await server.api('/api/auth/login', { body: { email: user.email, password: 'Nueva123!' } })).status, 200);
    const again = await server.api('/api/auth/reset-password', { body: { email: user.email, code: mails[0].code, newPassword: 'Otra1234!' } });
    assert.equal(again.status, 400, 'a code works once');
  });

  test('the user record needs a valid, unexpired token of an existing user', async () => {
    const user = await server.registerUser();
    const key = await readFile(path.join(server.dataDir, 'token-signing.key'));
    const sign = (payload, k = key) => {
      const head = b64url({ alg: 'HS256', typ: 'JWT' });
      const body = b64url(payload);
      return `${head}.${body}.${createHmac('sha256', k).update(`${head}.${body}`).digest('base64url')}`;
    };
    const now = Math.floor(Date.now() / 1000);
    const [h, , s] = user.token.split('.');
    const cases = [
      ['no token', undefined, 'NO_TOKEN'],
      ['garbage', 'abc', 'INVALID_TOKEN'],
      ['payload swapped to an admin', `${h}.${b64url({ userId: user.userId, role: 'admin', exp: now + 999 })}.${s}`, 'INVALID_TOKEN'],
      ['unsigned', `${b64url({ alg: 'none' })}.${b64url({ userId: user.userId, role: 'admin', exp: now + 999 })}.`, 'INVALID_TOKEN'],
      ['another key', sign({ userId: user.userId, role: 'user', exp: now + 999 }, Buffer.alloc(32, 1)), 'INVALID_TOKEN'],
      ['expired', sign({ userId: user.userId, role: 'user', exp: now - 1 }), 'TOKEN_EXPIRED'],
      ['user that does not exist', sign({ userId: 999999, role: 'user', exp: now + 999 }), 'INVALID_TOKEN'],
    ];
    for (const [name, token, errCode] of cases) {
      const res = await server.api('/api/user/me', { token });
      assert.equal(res.status, 401, name);
      assert.equal(res.body.code, errCode, name);
    }
    const resigned = await server.api('/api/user/me', { token: sign({ userId: user.userId, role: 'user', exp: now + 60 }) });
    assert.equal(resigned.status, 200, 'a token signed with the data folder key is accepted');
  });
});

describe('rate limits', () => {
  let server;
  before(async () => {
    server = await startServer({
      config: { rate_limit: { login_max: 3, login_max_per_address: 100, code_max: 2, register_max_per_address: 2 } },
    });
  });
  after(async () => { await server?.stop(); });

  test('sign-in, code sending and registration answer 429 with a message past their limit', async () => {
    const attempts = async (n, endpoint, body) => {
      const out = [];
      for (let i = 0; i < n; i++) out.push((await server.api(endpoint, { body: body(i) })).status);
      return out;
    };
    assert.deepEqual(await attempts(4, '/api/auth/login', () => ({ email: 'a@example.com', password: 'x' })), [401, 401, 401, 429]);
    assert.deepEqual(await attempts(1, '/api/auth/login', () => ({ email: 'b@example.com', password: 'x' })), [401], 'per address of mail');
    assert.deepEqual(await attempts(3, '/api/auth/send-verification', () => ({ email: 'c@example.com' })), [200, 200, 429]);
    assert.deepEqual(await attempts(3, '/api/auth/register', (i) => ({ email: `r${i}@example.com` })), [400, 400, 429]);
    const limited = await server.api('/api/auth/login', { body: { email: 'a@example.com', password: 'x' } });
    assert.equal(limited.body.success, false);
    assert.equal(limited.body.code, 'RATE_LIMITED');
    assert.match(limited.body.message, /\d+ segundos/);
    assert.ok(Number(limited.headers.get('retry-after')) > 0);
  });
});
