// The notification panel's routes: the list, marking one or all read, deleting, and that a user
// can never read or change another user's notifications.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';

describe('notifications', () => {
  let server;
  let ana; let ben; let cid; let dan;
  before(async () => {
    server = await startServer();
    [ana, ben, cid, dan] = await Promise.all([1, 2, 3, 4].map(() => server.registerUser()));
    // ben, then cid follow ana; ana follows dan.
    for (const [actor, target] of [[ben, ana], [cid, ana], [ana, dan]]) {
      const res = await server.api(`/api/user/follow/${target.userId}`, { token: actor.token, method: 'POST' });
      assert.equal(res.status, 200, res.text);
    }
  });
  after(async () => { await server?.stop(); });

  const listOf = async (user) => (await server.api('/api/notifications', { token: user.token })).body.notifications;
  const readSpecific = (user, body) => server.api('/api/notifications/read-specific', { token: user.token, body });

  test('the list holds the user\'s own notifications, newest first, unread', async () => {
    const list = await listOf(ana);
    assert.deepEqual(list.map((n) => n.sender_id), [cid.userId, ben.userId]);
    assert.ok(list.every((n) => n.type === 'new_follower' && n.is_read === false));
    assert.ok(list.every((n) => typeof n.notification_id === 'number' && !Number.isNaN(Date.parse(n.created_at))));
  });

  test('read-specific marks one entry, and refuses other users\' entries and empty requests', async () => {
    const [newest, older] = await listOf(ana);
    const [dans] = await listOf(dan);
    const cases = [
      ['own entry by number', ana, { notificationId: older.notification_id }, 200],
      ['own entry by text', ana, { notificationId: String(older.notification_id) }, 200],
      ['another user\'s entry', ana, { notificationId: dans.notification_id }, 404],
      ['nothing named', ana, {}, 400],
      ['a sender without the message type', ana, { notificationId: null, senderId: ben.userId }, 400],
      ['messages of a sender', ana, { notificationId: null, senderId: ben.userId, type: 'new_message' }, 200],
      ['a malformed id', ana, { notificationId: 'x' }, 400],
    ];
    for (const [what, user, body, status] of cases) {
      const res = await readSpecific(user, body);
      assert.equal(res.status, status, `${what}: ${res.text}`);
    }
    const after = await listOf(ana);
    assert.equal(after.find((n) => n.notification_id === older.notification_id).is_read, true);
    assert.equal(after.find((n) => n.notification_id === newest.notification_id).is_read, false);
    assert.equal((await listOf(dan))[0].is_read, false, 'the other user\'s entry is untouched');
  });

  test('mark-read marks every entry of the caller only', async () => {
    const res = await server.api('/api/notifications/mark-read', { token: ana.token, method: 'POST' });
    assert.equal(res.status, 200);
    assert.ok((await listOf(ana)).every((n) => n.is_read));
    assert.ok((await listOf(dan)).every((n) => !n.is_read));
  });

  test('delete removes one own entry; other users\' entries answer 404 and stay', async () => {
    const [first] = await listOf(ana);
    const [dans] = await listOf(dan);
    const del = (user, id) => server.api(`/api/notifications/${id}`, { token: user.token, method: 'DELETE' });
    assert.equal((await del(ana, dans.notification_id)).status, 404);
    assert.equal((await del(ana, 'abc')).status, 400);
    assert.equal((await del(ana, first.notification_id)).status, 200);
    assert.equal((await del(ana, first.notification_id)).status, 404, 'already gone');
    assert.ok(!(await listOf(ana)).some((n) => n.notification_id === first.notification_id));
    assert.equal((await listOf(dan)).length, 1);
  });
});
