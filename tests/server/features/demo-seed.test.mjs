// `zephyrnest-server admin seed-demo` against the real server: the printed credentials sign in, the
// demo account sees its friends, conversations with unread counts, the group and notifications,
// and a data folder that already has users is refused and left as it was.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { startServer } from '../helpers/server.mjs';
import { seedDemo, newDataFolder as newFolder } from './demo-fixture.mjs';

describe('demo world', () => {
  let dataDir, seeded, server, token;
  const api = (endpoint) => server.api(endpoint, { token });
  const conversations = async () => (await api('/api/chat/conversations?limit=50')).body.conversations;

  before(async () => {
    dataDir = await newFolder();
    seeded = await seedDemo(dataDir);
    assert.equal(seeded.code, 0, seeded.stderr);
    server = await startServer({ dataDir });
    const login = await server.api('/api/auth/login', { body: { email: seeded.json.email, password: seeded.json.password } });
    assert.equal(login.status, 200, login.text);
    token = login.body.token;
    assert.equal(login.body.userId, seeded.json.userId);
  });
  after(async () => {
    await server?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  test('prints the demo credentials with a fresh password each time', async () => {
    assert.equal(seeded.json.email, 'demo@zephyrnest.local');
    assert.match(seeded.json.password, /^(?=.*[A-Za-z])(?=.*\d)(?=.*[@$!%*#?&]).{8,}$/);
    const other = await newFolder();
    try {
      const again = await seedDemo(other);
      assert.equal(again.code, 0, again.stderr);
      assert.notEqual(again.json.password, seeded.json.password);
    } finally {
      await rm(other, { recursive: true, force: true });
    }
  });

  test('the friends are mutual follows with a last game and a last-seen time', async () => {
    const friends = (await api('/api/user/friends')).body.friends;
    assert.deepEqual(friends.map((f) => f.username).sort(), [...seeded.json.friends].sort());
    assert.equal(friends.length, 5);
    assert.ok(friends.every((f) => f.is_online === false && f.last_seen_at), JSON.stringify(friends));
    const luna = friends.find((f) => f.username === 'LunaGamer');
    const profile = (await api(`/api/user/profile/${luna.id}`)).body.data;
    assert.equal(profile.last_played_game, 'Neón Strike');
  });

  test('the conversation list holds the chats newest first with their unread counts and the group', async () => {
    const list = await conversations();
    const summary = list.map((c) => [c.type === 'group' ? c.group_name : c.username, c.unread_count, c.has_mention]);
    assert.deepEqual(summary, [
      ['NachoFPS', 1, false],
      ['LunaGamer', 2, false],
      ['Los Cracks', 3, true],
      ['Sofi_Plays', 0, false],
      ['Kairo', 0, false],
    ]);
    const group = list.find((c) => c.type === 'group');
    assert.equal(group.group_id, seeded.json.groupId);
    assert.equal(group.is_active, true);
    // The demo account's own last message in Kairo's chat is marked as read by Kairo.
    const kairo = list.find((c) => c.username === 'Kairo');
    assert.equal(kairo.last_message_sender_id, seeded.json.userId);
    assert.equal(kairo.last_message_read, true);
  });

  test('the group opens with its creation notice and has messages from several members', async () => {
    const history = (await api(`/api/chat/history/group/${seeded.json.groupId}?limit=100&offset=0`)).body.messages;
    assert.equal(history[0].content, '¡Grupo creado!');
    assert.equal(history[0].sender_id, seeded.json.userId);
    assert.ok(new Set(history.map((m) => m.sender_id)).size >= 4);
    const mention = history.find((m) => m.content.includes(`[M:${seeded.json.userId}:`));
    assert.ok(mention, 'a message mentions the demo account');
    const members = (await api(`/api/chat/groups/info/${seeded.json.groupId}`)).body.group.member_count;
    assert.equal(members, 4);
  });

  test('a direct chat carries an answer quoting its parent and a reaction', async () => {
    const luna = (await conversations()).find((c) => c.username === 'LunaGamer');
    const messages = (await api(`/api/chat/history/${luna.user_id}?limit=100&offset=0`)).body.messages;
    const answer = messages.find((m) => m.parent_message_id);
    const parent = messages.find((m) => m.message_id === answer.parent_message_id);
    assert.equal(answer.parent_content, parent.content);
    assert.equal(answer.parent_username, parent.username);
    const reacted = messages.filter((m) => (m.reactions ?? []).length > 0);
    assert.equal(reacted.length, 1);
    assert.equal(reacted[0].sender_id, seeded.json.userId);
  });

  test('the bell shows the newer follows and the unread chats, not the ones already seen', async () => {
    const all = (await api('/api/notifications')).body.notifications;
    const unread = all.filter((n) => !n.is_read);
    const follows = unread.filter((n) => n.type === 'new_follower').map((n) => n.sender_username).sort();
    assert.deepEqual(follows, ['Marta_RPG', 'Valen']);
    assert.ok(all.some((n) => n.type === 'new_follower' && n.is_read), 'older follows are read');
    const messagesFrom = unread.filter((n) => n.type === 'new_message').map((n) => n.sender_username).sort();
    assert.deepEqual(messagesFrom, ['LunaGamer', 'NachoFPS']);
  });

  test('seeding a folder that has users refuses and changes nothing', async () => {
    const before = await conversations();
    const again = await seedDemo(dataDir);
    assert.equal(again.code, 1);
    assert.match(again.stderr, /ya tiene usuarios/);
    assert.deepEqual(await conversations(), before);
    const login = await server.api('/api/auth/login', { body: { email: seeded.json.email, password: seeded.json.password } });
    assert.equal(login.status, 200);

    // A folder with a single account made by hand is refused as well, and keeps only that account.
    const own = await startServer();
    try {
      await own.admin('create-user', '--email', 'ana@example.com', '--username', 'Ana', '--password', 'Secreto1!');
      const refused = await seedDemo(own.dataDir);
      assert.equal(refused.code, 1);
      await assert.rejects(own.admin('set-role', '--user', 'demo@zephyrnest.local', '--role', 'user'));
      const ana = await own.api('/api/auth/login', { body: { email: 'ana@example.com', password: 'Secreto1!' } });
      assert.equal(ana.status, 200);
      const list = (await own.api('/api/chat/conversations?limit=50', { token: ana.body.token })).body.conversations;
      assert.deepEqual(list, []);
    } finally {
      await own.stop();
    }
  });
});
