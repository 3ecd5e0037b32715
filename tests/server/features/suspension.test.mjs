// Suspension and appeals end to end: an operator command suspends a signed-in user, the user's
// sockets hear it once, REST answers "BANNED" except on the ban screen's three calls, and appeal
// decisions reach the ban screen live.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';

// Collects every event a socket receives, so a test can also prove that something did NOT arrive.
function record(socket) {
  const seen = [];
  socket.onAny((event, ...args) => seen.push({ event, args }));
  return seen;
}

describe('suspension', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(async () => { await server?.stop(); });

  test('the ban screen reads the appeal of the suspension in force, not one of an earlier suspension', async () => {
    const user = await server.registerUser();
    const mine = async () => (await server.api('/api/moderation/appeals/mine', { token: user.token })).body.appeal;
    await server.admin('suspend', '--user', user.email, '--hours', '5', '--reason', 'spam');
    assert.equal((await server.api('/api/moderation/appeals', { body: { comment: 'Perdón' }, token: user.token })).status, 200);
    await server.admin('resolve-appeal', '--user', user.email, '--decision', 'uphold', '--comment', 'Se mantiene');
    assert.equal((await mine()).status, 'resolved');

    // Suspended again (the new suspension replaces the old one): no appeal yet, so the form shows.
    await server.admin('suspend', '--user', user.email, '--hours', '48', '--reason', 'reincidencia');
    assert.equal(await mine(), null);
    assert.equal((await server.api('/api/moderation/appeals', { body: { comment: 'Otra vez no' }, token: user.token })).status, 200);
    const current = await mine();
    assert.equal(current.status, 'open');
    assert.equal(current.comment, 'Otra vez no');
  });

  test('"authenticate" binds the socket to its user, idempotently', async () => {
    const user = await server.registerUser();
    const socket = await server.connectSocket({ token: user.token, type: 'embed-chat.html' });
    assert.deepEqual(socket.authAnswer, { success: true, userId: user.userId });
    const again = await socket.emitWithAck('authenticate', user.token);
    assert.deepEqual(again, { success: true, userId: user.userId }, 'the token alone again');
    for (const bad of [[], ['not-a-token', 'main_app'], [42]]) {
      const answer = await socket.emitWithAck('authenticate', ...bad);
      assert.equal(answer.success, false, JSON.stringify(bad));
      assert.ok(answer.message);
    }
  });

  test('an operator suspension reaches all of the user\'s sockets once and REST answers BANNED', async () => {
    const user = await server.registerUser();
    const bystander = await server.registerUser();
    const sockets = await Promise.all([1, 2, 3].map((i) => server.connectSocket({ token: user.token, type: i === 1 ? 'main_app' : `embed-p${i}.html` })));
    const other = await server.connectSocket({ token: bystander.token });
    const seen = sockets.map(record);
    const otherSeen = record(other);

    // Read before the suspension too, so that nothing read earlier is served afterwards.
    assert.equal((await server.api('/api/user/me', { token: user.token })).status, 200);
    const arrivals = sockets.map((s) => nextEvent(s, 'account_suspended'));
    const res = await server.admin('suspend', '--user', user.email, '--hours', '2', '--reason', 'spam');
    const payloads = await Promise.all(arrivals);
    for (const [payload] of payloads) {
      assert.deepEqual(payload, { permanent: false, reason: 'spam', bannedUntil: res.bannedUntil });
    }
    assert.ok(Date.parse(res.bannedUntil) > Date.now() + 3600e3);

    const me = await server.api('/api/user/me', { token: user.token });
    assert.equal(me.status, 403);
    assert.equal(me.body.code, 'BANNED');
    assert.equal(me.body.permanent, false);
    assert.equal(me.body.reason, 'spam');
    assert.equal(me.body.bannedUntil, res.bannedUntil);

    const login = await server.api('/api/auth/login', { body: { email: user.email, password: user.password } });
    assert.equal(login.status, 403);
    assert.equal(login.body.code, 'BANNED');
    assert.ok(login.body.token, 'a fresh session for the ban screen');

    const restriction = await server.api('/api/moderation/my-restriction', { token: login.body.token });
    assert.equal(restriction.status, 200);
    assert.deepEqual(restriction.body, { success: true, isBanned: true, isPermanent: false, reason: 'spam', until: res.bannedUntil });
    assert.deepEqual((await server.api('/api/moderation/appeals/mine', { token: user.token })).body, { success: true, appeal: null });

    // The ban screen connects again as a suspended user: it authenticates and is told nothing.
    const banScreen = await server.connectSocket({ token: login.body.token });
    assert.equal(banScreen.authAnswer.success, true);
    const banSeen = record(banScreen);
    await banScreen.emitWithAck('authenticate', login.body.token, 'main_app');  // and again, as after a reconnection
    // A later event through the same relay: once it has arrived, anything sent before it has too.
    const probe = await server.registerUser();
    const probeSocket = await server.connectSocket({ token: probe.token });
    const probed = nextEvent(probeSocket, 'account_suspended');
    await server.admin('suspend', '--user', probe.email, '--permanent', '--reason', 'probe');
    await probed;
    assert.deepEqual(banSeen, [], 'connecting while suspended sends nothing');
    for (const s of seen) assert.deepEqual(s.map((e) => e.event), ['account_suspended']);
    assert.deepEqual(otherSeen, [], 'other users hear nothing');
  });

  test('appeal from the ban screen, then decisions reach it live', async () => {
    const user = await server.registerUser();
    const staff = await server.registerUser();
    await server.admin('set-role', '--user', staff.email, '--role', 'moderator');
    const staffSocket = await server.connectSocket({ token: staff.token });
    await server.admin('suspend', '--user', String(user.userId), '--permanent', '--reason', 'insultos');
    const banScreen = await server.connectSocket({ token: user.token });

    assert.equal((await server.api('/api/moderation/appeals', { body: { comment: '   ' }, token: user.token })).status, 400);
    const newAppeal = nextEvent(staffSocket, 'new_appeal');
    const filed = await server.api('/api/moderation/appeals', { body: { comment: 'Fue un malentendido' }, token: user.token });
    assert.equal(filed.status, 200, filed.text);
    assert.equal(filed.body.success, true);
    assert.ok(filed.body.message);
    assert.ok('caseId' in (await newAppeal)[0], 'staff hear of the appeal');
    assert.equal((await server.api('/api/moderation/appeals', { body: { comment: 'otra vez' }, token: user.token })).status, 409);
    const mine = await server.api('/api/moderation/appeals/mine', { token: user.token });
    assert.equal(mine.body.appeal.status, 'open');

    // "reduce": the ban becomes temporary with a new end, announced with both events.
    const resolved = nextEvent(banScreen, 'appeal_resolved');
    const updated = nextEvent(banScreen, 'restriction_updated');
    await server.admin('resolve-appeal', '--user', user.email, '--decision', 'reduce', '--hours', '24', '--comment', 'Se reduce');
    assert.deepEqual((await resolved)[0], { decision: 'reduce', comment: 'Se reduce' });
    const [{ reason, newExpiresAt }] = await updated;
    assert.equal(reason, 'insultos');
    const restriction = (await server.api('/api/moderation/my-restriction', { token: user.token })).body;
    assert.equal(restriction.isPermanent, false);
    assert.equal(restriction.until, newExpiresAt);
    const decided = (await server.api('/api/moderation/appeals/mine', { token: user.token })).body.appeal;
    assert.equal(decided.status, 'resolved');
    assert.equal(decided.decision, 'reduce');
    assert.equal(decided.resolution_comment, 'Se reduce');

    // A new suspension can be appealed again; "overturn" lifts it and the account works again.
    await server.admin('suspend', '--user', user.email, '--hours', '5', '--reason', 'reincidencia');
    await server.api('/api/moderation/appeals', { body: { comment: 'No' }, token: user.token });
    const overturned = nextEvent(banScreen, 'appeal_resolved');
    await server.admin('resolve-appeal', '--user', user.email, '--decision', 'overturn', '--comment', 'Tenías razón');
    assert.deepEqual((await overturned)[0], { decision: 'overturn', comment: 'Tenías razón' });
    assert.equal((await server.api('/api/user/me', { token: user.token })).status, 200);
    assert.equal((await server.api('/api/moderation/my-restriction', { token: user.token })).body.isBanned, false);
  });

  test('lifting a suspension tells the open ban screen that it is over', async () => {
    const user = await server.registerUser();
    await server.admin('suspend', '--user', user.email, '--hours', '3', '--reason', 'flood');
    const socket = await server.connectSocket({ token: user.token });
    const updated = nextEvent(socket, 'restriction_updated');
    await server.admin('lift', '--user', user.email);
    const [{ newExpiresAt }] = await updated;
    assert.ok(Date.parse(newExpiresAt) <= Date.now());
    assert.equal((await server.api('/api/user/me', { token: user.token })).status, 200);
    await assert.rejects(server.admin('lift', '--user', user.email), /suspensión activa/);
  });

  test('a suspension applied while the server is down holds when it starts', async () => {
    const { mkdtemp, rm } = await import('node:fs/promises');
    const { tmpdir } = await import('node:os');
    const dataDir = await mkdtemp(`${tmpdir()}/zn-restart-`);
    try {
      const first = await startServer({ dataDir });
      const user = await first.registerUser();
      await first.stop();
      await first.admin('suspend', '--user', user.email, '--permanent', '--reason', 'offline');
      const second = await startServer({ dataDir });
      try {
        const me = await second.api('/api/user/me', { token: user.token });
        assert.equal(me.status, 403, 'same signing key and database after the restart');
        assert.equal(me.body.reason, 'offline');
      } finally {
        await second.stop();
      }
    } finally {
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});
