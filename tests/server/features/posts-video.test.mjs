// Post videos converted by the system's ffmpeg: a tiny generated clip becomes an H.264/AAC MP4 with
// its index first and a poster; a file that only claims to be a video, or a clip over the size
// limit, is refused and leaves no file behind.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startServer } from '../helpers/server.mjs';
import { publish, postOf } from './posts-fixture.mjs';

const execFileP = promisify(execFile);

describe('posts: videos', () => {
  let server;
  let ana;
  let work;
  let clip;
  before(async () => {
    work = await mkdtemp(path.join(tmpdir(), 'zn-video-'));
    const file = path.join(work, 'clip.avi');
    // One second of test picture and tone, in a container and codecs the server must convert.
    await execFileP('ffmpeg', ['-nostdin', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc=duration=1:size=176x144:rate=10',
      '-f', 'lavfi', '-i', 'sine=frequency=440:duration=1', '-c:v', 'mpeg4', '-c:a', 'mp2', '-shortest', file]);
    clip = await readFile(file);
    server = await startServer({ config: { posts: { video_max_bytes: clip.length + 10 } } });
    ana = await server.registerUser();
  });
  after(async () => {
    await server?.stop();
    await rm(work, { recursive: true, force: true });
  });

  const leftovers = async () => [
    ...(await readdir(path.join(server.dataDir, 'uploads', 'posts')).catch(() => [])),
    ...(await readdir(path.join(server.dataDir, 'tmp')).catch(() => [])),
  ];

  test('an uploaded clip becomes an H.264/AAC MP4 with its index first and a poster', async () => {
    const res = await publish(server, ana, { content: 'mi video #clip', medium: [clip, 'clip.avi', 'video/x-msvideo'], video: true });
    assert.equal(res.status, 200, res.text);
    const { post } = (await postOf(server, ana, res.body.postId)).body;
    assert.match(post.video_id, /^local:[0-9a-f]{32}$/);
    const id = post.video_id.slice('local:'.length);
    assert.equal(post.video_url, `/uploads/posts/${id}.mp4`);
    assert.equal(post.video_thumb, `/uploads/posts/${id}.jpg`);

    const served = await fetch(server.base + post.video_url);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get('content-type'), 'video/mp4');
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
    const mp4 = Buffer.from(await served.arrayBuffer());
    assert.ok(mp4.indexOf('moov') < mp4.indexOf('mdat'), 'index before the media data (faststart)');

    const local = path.join(server.dataDir, 'uploads', 'posts', `${id}.mp4`);
    const { stdout } = await execFileP('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name,pix_fmt', '-of', 'json', local]);
    const streams = JSON.parse(stdout).streams;
    assert.deepEqual(streams.map((s) => s.codec_name).sort(), ['aac', 'h264']);
    assert.equal(streams.find((s) => s.codec_name === 'h264').pix_fmt, 'yuv420p');
    const poster = await fetch(server.base + post.video_thumb);
    assert.equal(poster.headers.get('content-type'), 'image/jpeg');
    assert.equal((await poster.arrayBuffer()).byteLength > 0, true);

    const ben = await server.registerUser();
    await server.api(`/api/user/follow/${ana.userId}`, { token: ben.token, method: 'POST' });
    const second = await publish(server, ana, { medium: [clip, 'clip.avi'], video: true });
    const [note] = (await server.api('/api/notifications', { token: ben.token })).body.notifications;
    assert.equal(note.post_id, second.body.postId);
    assert.match(note.content, /\[VIDEO\]/, 'followers learn it is a video');

    assert.equal((await server.api(`/api/posts/${second.body.postId}`, { token: ana.token, method: 'DELETE' })).status, 200);
    const files = await leftovers();
    assert.equal(files.filter((f) => !f.startsWith(id)).length, 0, 'the deleted video and poster are gone, nothing else is left');
  });

  test('a fake video and an oversize one are refused and leave nothing', async () => {
    const before = await leftovers();
    const fake = Buffer.concat([Buffer.from([0, 0, 0, 0x18]), Buffer.from('ftypmp42'), Buffer.from('no soy un video de verdad'.repeat(20))]);
    const refused = await publish(server, ana, { content: 'falso', medium: [fake, 'v.mp4', 'video/mp4'], video: true });
    assert.equal(refused.status, 400, refused.text);
    assert.match(refused.body.message, /procesar el video/);
    const oversize = await publish(server, ana, { medium: [Buffer.concat([clip, Buffer.alloc(64)]), 'big.avi'], video: true });
    assert.equal(oversize.status, 413);
    assert.match(oversize.body.message, /tamaño máximo/);
    assert.deepEqual(await leftovers(), before);
  });
});
