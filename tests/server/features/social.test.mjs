// Follows, friends, profiles, the daily check-in with its missions, and badges, end to end with
// several users and their live sockets.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, nextEvent } from '../helpers/server.mjs';

describe('social', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(async () => { await server?.stop(); });

  const follow = (actor, target) => server.api(`/api/user/follow/${target.userId ?? target}`, { token: actor.token, method: 'POST' });
  const friendsOf = async (user) => (await server.api('/api/user/friends', { token: user.token })).body.friends;
  const profile = async (viewer, user) => server.api(`/api/user/profile/${user.userId}`, { token: viewer.token });

  test('a follow notifies the followed user live; a mutual follow makes friends; unfollowing ends it', async () => {
    const [ana, ben] = [await server.registerUser(), await server.registerUser()];
    const benSocket = await server.connectSocket({ token: ben.token });
    const live = nextEvent(benSocket, 'new_notification');

    const first = await follow(ana, ben);
    assert.equal(first.status, 200, first.text);
    assert.equal(first.body.action, 'followed');
    assert.equal(first.body.is_friend, false);
    const [note] = await live;
    assert.equal(note.type, 'new_follower');
    assert.equal(note.sender_id, ana.userId);
    assert.equal(note.sender_username, ana.username);
    assert.equal(note.is_read, false);
    const stored = (await server.api('/api/notifications', { token: ben.token })).body.notifications;
    assert.deepEqual(stored, [note], 'the live record is the stored one');
    assert.deepEqual(await friendsOf(ana), [], 'a one-sided follow is not a friendship');

    assert.equal((await follow(ben, ana)).body.is_friend, true);
    for (const [me, other] of [[ana, ben], [ben, ana]]) {
      const friends = await friendsOf(me);
      assert.equal(friends.length, 1);
      assert.equal(friends[0].id, other.userId);
      assert.equal(friends[0].username, other.username);
      for (const key of ['profile_pic_url', 'is_online', 'current_app', 'current_app_icon', 'last_seen_at']) {
        assert.ok(key in friends[0], key);
      }
    }

    const unfollow = await follow(ana, ben);
    assert.equal(unfollow.body.action, 'unfollowed');
    assert.deepEqual(await friendsOf(ana), []);
    assert.deepEqual(await friendsOf(ben), []);
    const after = (await server.api('/api/notifications', { token: ben.token })).body.notifications;
    assert.equal(after.length, 1, 'unfollowing notifies nobody');
  });

  test('follow refusals', async () => {
    const ana = await server.registerUser();
    const cases = [
      ['oneself', ana.userId, 400],
      ['an unknown user', 999999, 404],
      ['a malformed id', 'abc', 400],
      ['zero', 0, 400],
    ];
    for (const [what, target, status] of cases) {
      const res = await follow(ana, target);
      assert.equal(res.status, status, `${what}: ${res.text}`);
      assert.ok(res.body.message, what);
    }
    const res = await server.api(`/api/user/follow/${ana.userId}`, { method: 'POST' });
    assert.equal(res.status, 401, 'the actor is the token\'s user; there is none without one');
  });

  test('a public profile shows the viewer\'s own follow state and nothing private', async () => {
    const [ana, ben, cid] = [await server.registerUser(), await server.registerUser(), await server.registerUser()];
    await follow(ana, ben);
    await follow(ben, cid);
    const byAna = await profile(ana, ben);
    assert.equal(byAna.status, 200);
    assert.equal(byAna.body.data.username, ben.username);
    assert.equal(byAna.body.data.is_followed_by_user, true);
    assert.equal(byAna.body.data.followers_count, 1);
    assert.equal(byAna.body.data.following_count, 1);
    assert.equal((await profile(cid, ben)).body.data.is_followed_by_user, false);
    assert.equal((await profile(ben, ben)).body.data.is_followed_by_user, false);
    for (const key of ['email', 'password_hash', 'acceptedTermsAt']) assert.ok(!(key in byAna.body.data), key);
    for (const key of ['profile_pic_url', 'cover_pic_url', 'equipped_frame', 'post_count', 'user_badges_data', 'roles', 'level',
      'bio', 'last_played_game', 'last_played_game_icon_url', 'last_played_at', 'is_online', 'last_seen_at']) {
      assert.ok(key in byAna.body.data, key);
    }
    assert.equal((await server.api('/api/user/profile/999999', { token: ana.token })).status, 404);
  });

  test('another user\'s profile answers the public fields only; owner-only fields stay on /api/user/me', async () => {
    const [ana, ben] = [await server.registerUser(), await server.registerUser()];
    await server.admin('set-role', '--user', ben.email, '--role', 'moderator');
    const seen = (await profile(ana, ben)).body.data;
    const own = (await profile(ben, ben)).body.data;
    const publicKeys = ['id', 'username', 'profile_pic_url', 'cover_pic_url', 'equipped_frame', 'bio', 'bio_bg_url', 'level',
      'gender', 'age', 'social_links', 'profile_music', 'post_count', 'followers_count', 'following_count',
      'user_badges_data', 'roles', 'is_followed_by_user', 'is_following_you', 'is_online', 'last_seen_at',
      'last_played_game', 'last_played_game_icon_url', 'last_played_at'];
    for (const data of [seen, own]) assert.deepEqual(Object.keys(data).sort(), [...publicKeys].sort());
    assert.equal(seen.post_count, 0);
    const me = (await server.api('/api/user/me', { token: ben.token })).body.data;
    for (const key of ['coins', 'xp', 'role', 'email']) assert.ok(key in me, `${key} stays with the owner`);
    assert.equal(me.role, 'moderator');
  });

  test('the daily check-in counts once a day and pays the login mission live', async () => {
    const ana = await server.registerUser();
    const socket = await server.connectSocket({ token: ana.token });
    const before = (await server.api('/api/user/me', { token: ana.token })).body.data;
    const missionsBefore = (await server.api('/api/user/missions', { token: ana.token })).body;
    assert.deepEqual(missionsBefore.missions.map((m) => m.key_name),
      ['daily_login', 'send_message', 'create_post', 'update_profile', 'follow_user']);
    assert.ok(missionsBefore.missions.every((m) => m.is_completed === false));
    assert.equal(missionsBefore.username, ana.username);
    const login = missionsBefore.missions[0];

    const completed = nextEvent(socket, 'mission_completed');
    const first = await server.api('/api/auth/check-in', { token: ana.token, method: 'POST' });
    assert.equal(first.status, 200, first.text);
    assert.equal(first.body.firstToday, true);
    assert.deepEqual((await completed)[0].title, login.title);
    for (let i = 0; i < 3; i++) {
      const again = await server.api('/api/auth/check-in', { token: ana.token, method: 'POST' });
      assert.equal(again.body.firstToday, false);
    }
    const me = (await server.api('/api/user/me', { token: ana.token })).body.data;
    assert.equal(me.coins, before.coins + login.reward_coins, 'paid once');
    const after = (await server.api('/api/user/missions', { token: ana.token })).body;
    assert.equal(after.missions[0].is_completed, true);
    assert.equal(after.stats.coins, me.coins);
    assert.equal(after.stats.level, me.level);
    assert.ok(after.stats.xpForNextLevel > after.stats.currentXp);
  });

  test('following someone completes the follow mission', async () => {
    const [ana, ben] = [await server.registerUser(), await server.registerUser()];
    await follow(ana, ben);
    const missions = (await server.api('/api/user/missions', { token: ana.token })).body.missions;
    assert.equal(missions.find((m) => m.key_name === 'follow_user').is_completed, true);
    assert.equal(missions.find((m) => m.key_name === 'send_message').is_completed, false);
  });

  test('badges: none unseen for a new user, and marking them seen is accepted', async () => {
    const ana = await server.registerUser();
    const unseen = await server.api('/api/badges/unseen', { token: ana.token });
    assert.equal(unseen.status, 200);
    assert.deepEqual(unseen.body.badges, []);
    const marked = await server.api('/api/badges/mark-seen', { token: ana.token, method: 'POST' });
    assert.equal(marked.status, 200);
    assert.equal(marked.body.success, true);
  });
});
