// Creating posts and reading them back: every limit of the composer checked again by the server,
// mutes, tags and followers notified, hashtags indexed, pictures stored under server names, the
// author and saved lists, user search, the public share page, and a post that survives a crash.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { startServer } from '../helpers/server.mjs';
import { publish, pollOf, png, sql, postOf } from './posts-fixture.mjs';

const IMAGE_LIMIT = 60000;

describe('posts: creation and reads', () => {
  let server;
  let ana;
  let ben;
  before(async () => {
    server = await startServer({ config: { posts: { image_max_bytes: IMAGE_LIMIT } } });
    ana = await server.registerUser();
    ben = await server.registerUser();
  });
  after(async () => { await server?.stop(); });

  test('refusals: nothing is stored and each names its reason', async () => {
    const future = new Date(Date.now() + 3600e3).toISOString();
    const big = Buffer.concat([png(), Buffer.alloc(IMAGE_LIMIT)]);
    const cases = [
      ['spaces only', { content: '   \n ' }, 400, /vacía/],
      ['501 characters', { content: 'a'.repeat(501) }, 400, /500/],
      ['501 UTF-16 units with emoji', { content: '😀'.repeat(250) + 'ab' }, 400, /500/],
      ['poll plus medium', { content: 'x', poll: pollOf(['a', 'b']), medium: [png(), 'a.png'] }, 400, /encuesta/],
      ['7 options', { poll: pollOf(['1', '2', '3', '4', '5', '6', '7']) }, 400, /Máximo 6/],
      ['1 option', { poll: pollOf(['solo']) }, 400, /al menos 2/],
      ['"Sí" and "sí"', { poll: pollOf(['Sí', 'sí']) }, 400, /repetidas/],
      ['"ÑU" and "ñu"', { poll: pollOf(['ÑU', 'ñu']) }, 400, /repetidas/],
      ['poll ended', { poll: pollOf(['a', 'b'], { expiresAt: new Date(Date.now() - 1000).toISOString() }) }, 400, /futuro/],
      ['empty question', { poll: { ...pollOf(['a', 'b']), question: '  ' } }, 400, /pregunta/],
      ['question of 151', { poll: { ...pollOf(['a', 'b']), question: 'q'.repeat(151) } }, 400, /150/],
      ['option of 81', { poll: pollOf(['a', 'b'.repeat(81)]) }, 400, /80/],
      ['unknown audience', { poll: pollOf(['a', 'b'], { audience: 'friends' }) }, 400, /público/],
      ['option pictures that do not match', { poll: pollOf(['a', 'b'], { expiresAt: future }), optionImages: [[png(), 'a.png']] }, 400, /imágenes/],
      ['malformed poll', { poll: '{nope' }, 400, /encuesta/],
      ['tagged twice', { content: 'x', tagged: [ben.userId, ben.userId] }, 400, /una sola vez/],
      ['tagged unknown user', { content: 'x', tagged: [987654] }, 400, /no existe/],
      ['a community', { content: 'x', communityId: 3 }, 400, /comunidades/],
      ['music with a javascript: preview', { content: 'x', music: { title: 't', author: 'a', thumb: 'https://i.example/t.jpg', preview_url: 'javascript:alert(1)' } }, 400, /música/],
      ['music with a data: thumb', { content: 'x', music: { title: 't', author: 'a', thumb: 'data:image/png;base64,AA', preview_url: 'https://p.example/a.mp3' } }, 400, /música/],
      ['a text file as picture', { medium: [Buffer.from('hola, soy texto'), 'foto.jpg', 'image/jpeg'] }, 400, /PNG, JPEG/],
      ['a text file as video', { medium: [Buffer.from('hola, soy texto'), 'v.mp4', 'video/mp4'], video: true }, 400, /video/],
      ['the video route without a video', { content: 'x', video: true }, 400, /video/],
      ['an oversize picture', { medium: [big, 'big.png', 'image/png'] }, 413, /tamaño máximo/],
    ];
    const before = (await sql(server, 'SELECT COUNT(*) AS n FROM posts'))[0].n;
    for (const [name, fields, status, message] of cases) {
      const res = await publish(server, ana, fields);
      assert.equal(res.status, status, `${name}: ${res.text}`);
      assert.match(res.body?.message ?? '', message, name);
    }
    assert.equal((await sql(server, 'SELECT COUNT(*) AS n FROM posts'))[0].n, before);
    const stored = await readdir(path.join(server.dataDir, 'uploads', 'posts')).catch(() => []);
    assert.deepEqual(stored, [], 'a refused post leaves no file');
  });

  test('accepted post: record, viewer fields, hashtags, tags and followers notified', async () => {
    const cid = await server.registerUser();
    await server.api(`/api/user/follow/${ana.userId}`, { token: cid.token, method: 'POST' });
    await server.api(`/api/user/follow/${ana.userId}`, { token: ben.token, method: 'POST' });
    await server.api(`/api/user/follow/${ben.userId}`, { token: ana.token, method: 'POST' });
    const res = await publish(server, ana, {
      content: '  Viaje al sur #Ñandú #ñandú x#no é#Sí #a\n',
      tagged: [ben.userId],
      poll: pollOf(['Sí', 'No', '  '.trim() || 'Tal vez'], { allowMultiple: true, expiresAt: new Date(Date.now() + 86400e3).toISOString() }),
      music: { title: 'Canción', author: 'Autora', thumb: 'https://i.example/t.jpg', preview_url: 'https://p.example/a.mp3' },
    });
    assert.equal(res.status, 200, res.text);
    const id = res.body.postId;
    const { body } = await postOf(server, cid, id);
    const post = body.post;
    assert.equal(post.content, 'Viaje al sur #Ñandú #ñandú x#no é#Sí #a', 'trimmed');
    assert.equal(post.user_id, ana.userId);
    assert.equal(post.username, ana.username);
    assert.deepEqual(post.mentioned_users.map((u) => u.id), [ben.userId]);
    assert.equal(post.music_preview_url, 'https://p.example/a.mp3');
    assert.equal(post.is_liked_by_user, false);
    assert.equal(post.poll.allow_multiple, true);
    assert.deepEqual(post.poll.options.map((o) => o.option_text), ['Sí', 'No', 'Tal vez']);
    const tags = (await sql(server, `SELECT hashtag FROM post_hashtags WHERE post_id = ${id} ORDER BY hashtag`)).map((r) => r.hashtag);
    assert.deepEqual(tags, ['sí', 'ñandú'], 'one tag per lower-cased form; x#no and #a are no tags');

    const notes = async (u) => (await server.api('/api/notifications', { token: u.token })).body.notifications.filter((n) => n.post_id === id);
    const [mention] = await notes(ben);
    assert.equal(mention.type, 'post_mention', 'the tagged follower gets the mention only');
    assert.match(mention.content, /publicó y/);
    const [forCid] = await notes(cid);
    assert.equal(forCid.type, 'new_post');
    assert.equal(forCid.is_friend, false);
    assert.deepEqual(await notes(ana), [], 'never oneself');
  });

  test('a muted author is refused with muted and mutedUntil until the mute ends', async () => {
    const muted = await server.registerUser();
    const answer = await server.admin('mute', '--user', muted.email, '--hours', '2');
    const res = await publish(server, muted, { content: 'hola' });
    assert.equal(res.status, 403);
    assert.equal(res.body.muted, true);
    assert.equal(res.body.mutedUntil, answer.mutedUntil);
    assert.ok(Math.abs(Date.parse(res.body.mutedUntil) - Date.now() - 2 * 3600e3) < 60e3);
    await server.admin('mute', '--user', muted.email, '--permanent');
    const forever = await publish(server, muted, { content: 'hola' });
    assert.equal(forever.body.mutedUntil, null);
    assert.match(forever.body.message, /silenciado/);
    await assert.rejects(server.admin('mute', '--user', muted.email), /--hours N or --permanent/);
  });

  test('pictures are stored under server names, checked by content and served with nosniff', async () => {
    const res = await publish(server, ana, { content: 'foto', medium: [png(), '../../x.jpg', 'text/html'] });
    assert.equal(res.status, 200, res.text);
    const { post } = (await postOf(server, ana, res.body.postId)).body;
    assert.match(post.image_url, /^\/uploads\/posts\/[0-9a-f]{32}\.png$/, 'named by the server, typed by content');
    const file = await fetch(server.base + post.image_url);
    assert.equal(file.status, 200);
    assert.equal(file.headers.get('content-type'), 'image/png');
    assert.equal(file.headers.get('x-content-type-options'), 'nosniff');
    assert.deepEqual(Buffer.from(await file.arrayBuffer()), png());
    const outside = await readdir(path.join(server.dataDir)).then((names) => names.filter((n) => n === 'x.jpg'));
    assert.deepEqual(outside, []);

    const withImages = await publish(server, ana, {
      poll: { question: '¿Cuál?', options: [{ text: 'a', hasImage: true }, { text: 'b', hasImage: false }, { text: 'c', hasImage: true }], allowMultiple: false, audience: 'everyone', expiresAt: null },
      optionImages: [[png(), 'a.png'], [makeGif(), 'c.gif']],
    });
    assert.equal(withImages.status, 200, withImages.text);
    const poll = (await postOf(server, ana, withImages.body.postId)).body.post.poll;
    assert.match(poll.options[0].image_url, /\.png$/);
    assert.equal(poll.options[1].image_url, null);
    assert.match(poll.options[2].image_url, /\.gif$/, 'pictures follow the options that have one, in order');
  });

  test('author and saved lists; unknown and malformed ids', async () => {
    const dan = await server.registerUser();
    const ids = [];
    for (const content of ['uno', 'dos', 'tres']) ids.push((await publish(server, dan, { content })).body.postId);
    const list = (await server.api(`/api/posts/user/${dan.userId}`, { token: ana.token })).body.posts;
    assert.deepEqual(list.map((p) => p.post_id), ids.toReversed(), 'newest first');
    await server.api(`/api/posts/save/${ids[0]}`, { token: ana.token, method: 'POST' });
    await server.api(`/api/posts/save/${ids[2]}`, { token: ana.token, method: 'POST' });
    const saved = (await server.api('/api/posts/saved', { token: ana.token })).body.posts;
    assert.deepEqual(saved.map((p) => p.post_id), [ids[2], ids[0]]);
    assert.ok(saved.every((p) => p.is_saved_by_user === true));
    assert.deepEqual((await server.api('/api/posts/saved', { token: dan.token })).body.posts, []);
    assert.equal((await postOf(server, ana, 999999)).status, 404);
    assert.equal((await postOf(server, ana, 'abc')).status, 400);
    assert.equal((await server.api(`/api/posts/${ids[0]}`)).status, 401);
    assert.deepEqual((await server.api('/api/user/my-communities', { token: ana.token })).body.communities, []);
  });

  test('user search: empty and one-letter texts, "%" and "_" match themselves', async () => {
    // Names cannot hold "%": searching for it must find nobody rather than everybody.
    const names = ['zz_under', 'zzXunder', 'zzApct'];
    const made = {};
    for (const username of names) made[username] = await server.registerUser({ username });
    const search = async (q) => (await server.api(`/api/user/search?q=${encodeURIComponent(q)}`, { token: ana.token })).body.users;
    assert.ok((await search('')).length > 0, 'an empty text still lists users');
    assert.ok((await search('z')).length > 0);
    assert.deepEqual((await search('zz_')).map((u) => u.username), ['zz_under']);
    assert.deepEqual(await search('zz%'), []);
    assert.deepEqual(await search('%'), []);
    const [hit] = await search('ZZAPCT');
    assert.deepEqual(Object.keys(hit).sort(), ['equipped_frame', 'id', 'profile_pic_url', 'username']);
  });

  test('the share page shows an escaped post with a link to its comments, and a neutral page otherwise', async () => {
    const evil = await server.registerUser();
    const res = await publish(server, evil, { content: '<script>alert(1)</script> & "hola"\nsegunda línea' });
    const page = await fetch(`${server.base}/share?postId=${res.body.postId}`);
    assert.equal(page.status, 200);
    assert.equal(page.headers.get('x-content-type-options'), 'nosniff');
    const html = await page.text();
    assert.ok(!html.includes('<script>'), 'markup of the post is escaped');
    assert.ok(html.includes('&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;hola&quot;'));
    assert.ok(html.includes(`href="zephyrnest://open/comments.html?postId=${res.body.postId}"`));
    const neutral = async (q) => (await (await fetch(`${server.base}/share${q}`)).text());
    const unknown = await neutral('?postId=999999');
    assert.equal(await neutral('?postId=abc'), unknown);
    assert.equal(await neutral(''), unknown);
    assert.ok(!unknown.includes('comments.html'));
    const invite = await fetch(`${server.base}/invite`);
    assert.equal(invite.status, 200);
    assert.match(await invite.text(), /Zephyrnest/);
  });
});

describe('posts: durability', () => {
  test('a post accepted before kill -9 is there after the restart', async () => {
    const first = await startServer();
    const ana = await first.registerUser();
    const res = await publish(first, ana, { content: 'sobrevivo', poll: pollOf(['a', 'b']) });
    assert.equal(res.status, 200);
    first.process.kill('SIGKILL');
    await first.exited;
    const again = await startServer({ dataDir: first.dataDir });
    try {
      const { status, body } = await postOf(again, ana, res.body.postId);
      assert.equal(status, 200);
      assert.equal(body.post.content, 'sobrevivo');
      assert.equal(body.post.poll.options.length, 2);
    } finally {
      await again.stop();
      await first.stop();
    }
  });
});

function makeGif() {
  return Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');
}
