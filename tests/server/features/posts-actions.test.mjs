// What users do to posts: like, save and share once each, poll votes and their refusals, comments
// in thread order with their notifications, reports into one moderation case per post, and a
// deletion that takes comments, votes and files with it while a reported post stays in its case.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { startServer, nextEvent } from '../helpers/server.mjs';
import { publish, pollOf, png, sql, postOf } from './posts-fixture.mjs';

describe('posts: actions', () => {
  let server;
  let ana;
  let ben;
  let cid;
  before(async () => {
    server = await startServer();
    [ana, ben, cid] = [await server.registerUser(), await server.registerUser(), await server.registerUser()];
  });
  after(async () => { await server?.stop(); });

  const call = (user, endpoint, body, method = 'POST') => server.api(endpoint, { token: user.token, method, body });
  const newPost = async (user, fields) => {
    const res = await publish(server, user, fields);
    assert.equal(res.status, 200, res.text);
    return res.body.postId;
  };

  test('like and save toggle; a share counts once per user', async () => {
    const id = await newPost(ana, { content: 'contadores' });
    assert.equal((await call(ben, `/api/posts/react/${id}`)).body.action, 'liked');
    assert.equal((await call(cid, `/api/posts/react/${id}`)).body.action, 'liked');
    assert.equal((await call(ben, `/api/posts/react/${id}`)).body.action, 'unliked');
    assert.equal((await call(ben, `/api/posts/save/${id}`)).body.action, 'saved');
    const shares = [];
    for (const u of [ben, ben, cid]) shares.push((await call(u, `/api/posts/share-increment/${id}`)).body.incremented);
    assert.deepEqual(shares, [true, false, true]);
    const post = (await postOf(server, ben, id)).body.post;
    assert.equal(post.total_likes, 1);
    assert.equal(post.is_liked_by_user, false);
    assert.equal(post.is_saved_by_user, true);
    assert.equal(post.shares_count, 2);
    assert.equal((await postOf(server, cid, id)).body.post.is_liked_by_user, true, 'viewer fields are per viewer');
    for (const path of ['react', 'save', 'share-increment']) assert.equal((await call(ben, `/api/posts/${path}/999999`)).status, 404, path);
  });

  test('poll votes: the rules, and total_votes counts voters', async () => {
    const multi = await newPost(ana, { poll: pollOf(['a', 'b', 'c'], { allowMultiple: true }) });
    const single = await newPost(ana, { poll: pollOf(['x', 'y']) });
    const followers = await newPost(ana, { poll: pollOf(['f', 'g'], { audience: 'followers' }) });
    const ending = await newPost(ana, { poll: pollOf(['p', 'q'], { expiresAt: new Date(Date.now() + 1500).toISOString() }) });
    const optionsOf = async (id) => (await postOf(server, ana, id)).body.post.poll.options.map((o) => o.option_id);
    const [ma, mb, mc] = await optionsOf(multi);
    const [sx, sy] = await optionsOf(single);
    const [ff] = await optionsOf(followers);
    const [ep] = await optionsOf(ending);
    const vote = (user, id, optionIds) => call(user, `/api/posts/${id}/poll/vote`, { optionIds });

    const ok = await vote(ben, multi, [ma, String(mc)]);
    assert.equal(ok.status, 200, ok.text);
    assert.equal(ok.body.totalVotes, 1, 'one voter, two options');
    assert.deepEqual(ok.body.myVotes, [ma, mc]);
    assert.deepEqual(ok.body.options.map((o) => o.votes), [1, 0, 1]);
    assert.equal((await vote(cid, multi, [ma])).body.totalVotes, 2);

    const refusals = [
      ['a second vote', ben, multi, [mb], 409],
      ['two options on single choice', ben, single, [sx, sy], 400],
      ['an option of another poll', ben, single, [ma], 400],
      ['the same option twice', cid, multi, [mb, mb], 400],
      ['no option', ben, single, [], 400],
      ['a non-follower on a followers poll', ben, followers, [ff], 403],
      ['a post without poll', ben, await newPost(ana, { content: 'sin encuesta' }), [1], 404],
    ];
    for (const [name, user, id, options, status] of refusals) assert.equal((await vote(user, id, options)).status, status, name);
    assert.equal((await vote(ben, single, [sy])).status, 200, 'refusals stored nothing');

    await call(ben, `/api/user/follow/${ana.userId}`);
    assert.equal((await vote(ben, followers, [ff])).status, 200, 'a follower may vote');

    await new Promise((r) => setTimeout(r, 1600));
    const late = await vote(ben, ending, [ep]);
    assert.equal(late.status, 400);
    assert.match(late.body.message, /finalizado/);
  });

  test('comments: thread order, notifications once per person, mentions renamed, delete with replies', async () => {
    const id = await newPost(ana, { content: 'comentad' });
    const comment = async (user, content, parent = null) => {
      const res = await call(user, `/api/posts/${id}/comment`, { content, parent_comment_id: parent });
      assert.equal(res.status, 200, res.text);
      return res.body.commentId;
    };
    const anaSocket = await server.connectSocket({ token: ana.token });
    const live = nextEvent(anaSocket, 'new_notification');
    const top = await comment(cid, 'primero');
    assert.equal((await live)[0].type, 'new_comment');
    const reply = await comment(ben, `hola [M:${ana.userId}:falso] y [M:999999:nadie] [M:${cid.userId}:x]`, top);
    const deep = await comment(ana, 'respuesta a la respuesta', reply);
    const second = await comment(ben, 'segundo');

    const list = (await call(cid, `/api/posts/${id}/comments`, undefined, 'GET')).body.comments;
    assert.deepEqual(list.map((c) => c.comment_id), [second, top, reply, deep], 'each comment followed by its replies');
    assert.equal(list[2].parent_comment_id, top);
    assert.equal(list[2].content, `hola [M:${ana.userId}:${ana.username}] y @nadie [M:${cid.userId}:${cid.username}]`);
    assert.equal((await postOf(server, cid, id)).body.post.total_comments, 4);

    const notes = async (u) => (await server.api('/api/notifications', { token: u.token })).body.notifications
      .filter((n) => n.post_id === id && n.type !== 'new_post').map((n) => [n.type, n.sender_id]).sort();
    assert.deepEqual(await notes(ana), [['new_comment', ben.userId], ['new_comment', ben.userId], ['new_comment', cid.userId]].sort(),
      'the post author mentioned in a comment is told once per comment');
    assert.deepEqual(await notes(cid), [['new_reply', ben.userId]].sort(), 'the parent author mentioned is told once');
    assert.deepEqual(await notes(ben), [['new_reply', ana.userId]]);

    assert.equal((await call(ana, `/api/posts/${id}/comment`, { content: '   ' })).status, 400);
    assert.equal((await call(ana, `/api/posts/${id}/comment`, { content: 'x', parent_comment_id: 999999 })).status, 400);
    assert.equal((await call(ana, `/api/posts/comment/${top}`, undefined, 'DELETE')).status, 403, 'not even the post author');
    assert.equal((await call(cid, `/api/posts/comment/${top}`, undefined, 'DELETE')).status, 200);
    const left = (await call(cid, `/api/posts/${id}/comments`, undefined, 'GET')).body.comments;
    assert.deepEqual(left.map((c) => c.comment_id), [second], 'replies go with their comment');
    assert.equal((await postOf(server, cid, id)).body.post.total_comments, 1);
    assert.equal((await call(cid, '/api/posts/999999/comments', undefined, 'GET')).status, 404);
  });

  test('reports: the rules, one case per post, one report per user', async () => {
    const rules = (await call(ben, '/api/moderation/rules/reportable', undefined, 'GET')).body.rules;
    assert.deepEqual(rules.map((r) => r.code), ['spam', 'inappropriate_content', 'harassment', 'hate_speech', 'misinformation',
      'copyright_infringement', 'impersonation', 'violence_danger', 'clickbait', 'community_disrespect']);
    const id = await newPost(ana, { content: 'reportable' });
    const staff = await server.registerUser();
    await server.admin('set-role', '--user', staff.email, '--role', 'moderator');
    const staffSocket = await server.connectSocket({ token: staff.token });
    const caseEvent = nextEvent(staffSocket, 'new_mod_case');
    const report = (user, fields) => call(user, '/api/moderation/report', { targetUserId: ana.userId, messageId: id, ruleId: rules[0].id, additionalComment: null, ...fields });

    const refusals = [
      ['another user as target', ben, { targetUserId: cid.userId }, 400],
      ['one\'s own post', ana, {}, 400],
      ['an unknown rule', ben, { ruleId: 9999 }, 400],
      ['no rule', ben, { ruleId: null }, 400],
      ['an unknown post', ben, { messageId: 999999 }, 404],
    ];
    for (const [name, user, fields, status] of refusals) assert.equal((await report(user, fields)).status, status, name);

    const first = await report(ben, { additionalComment: 'mira esto' });
    assert.equal(first.status, 200, first.text);
    assert.deepEqual((await caseEvent)[0], { caseId: first.body.caseId });
    const second = await report(cid, { ruleId: rules[2].id });
    assert.equal(second.body.caseId, first.body.caseId);
    assert.equal(second.body.report_count, 2);
    assert.equal((await report(cid, {})).status, 409, 'one report per user and post');
    const logs = await sql(server, `SELECT action_type, mod_comment, evidence_snapshot FROM moderation_case_logs WHERE case_id = ${first.body.caseId} ORDER BY id`);
    assert.deepEqual(logs.map((l) => l.mod_comment), ['Reporte (#1)', 'Reporte adicional (#2)']);
    assert.equal(JSON.parse(logs[1].evidence_snapshot).reportNumber, 2);
  });

  test('deleting a post takes its comments, votes, marks and files; a reported one stays archived in its case', async () => {
    const withPicture = await newPost(ana, { content: 'con foto', medium: [png(), 'a.png'] });
    const picture = (await postOf(server, ana, withPicture)).body.post.image_url;
    const polled = await newPost(ana, { content: 'borrable', poll: pollOf(['a', 'b']) });
    const [opt] = (await postOf(server, ana, polled)).body.post.poll.options;
    await call(ben, `/api/posts/${polled}/poll/vote`, { optionIds: [opt.option_id] });
    await call(ben, `/api/posts/${polled}/comment`, { content: 'uno' });
    await call(ben, `/api/posts/react/${polled}`);
    await call(ben, `/api/posts/save/${polled}`);
    const rule = (await call(ben, '/api/moderation/rules/reportable', undefined, 'GET')).body.rules[0].id;
    const reported = await call(ben, '/api/moderation/report', { targetUserId: ana.userId, messageId: polled, ruleId: rule });

    assert.equal((await call(ben, `/api/posts/${polled}`, undefined, 'DELETE')).status, 403, 'only the author');
    for (const id of [polled, withPicture]) assert.equal((await call(ana, `/api/posts/${id}`, undefined, 'DELETE')).status, 200);
    assert.equal((await postOf(server, ben, polled)).status, 404);
    for (const table of ['post_comments', 'post_likes', 'post_saves', 'polls', 'post_files']) {
      assert.equal((await sql(server, `SELECT COUNT(*) AS n FROM ${table} WHERE post_id = ${polled}`))[0].n, 0, table);
    }
    assert.equal((await sql(server, `SELECT COUNT(*) AS n FROM poll_votes WHERE option_id = ${opt.option_id}`))[0].n, 0, 'votes');
    assert.equal((await fetch(server.base + picture)).status, 404, 'the picture is gone');
    const files = await readdir(path.join(server.dataDir, 'uploads', 'posts'));
    assert.ok(!files.includes(path.basename(picture)));
    const [kept] = await sql(server, `SELECT archived, archived_at, content_data FROM moderation_cases WHERE id = ${reported.body.caseId}`);
    assert.equal(kept.archived, 1);
    assert.ok(kept.archived_at > 0);
    assert.equal(JSON.parse(kept.content_data).data.content, 'borrable');
    assert.equal((await call(ana, `/api/posts/${polled}`, undefined, 'DELETE')).status, 404);
  });
});
