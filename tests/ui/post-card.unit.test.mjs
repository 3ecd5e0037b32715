// The post card's pure rules: hashtags in the text, counters, poll texts and percentages, and
// which player a video needs.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { usePostTexts } from './post-support.mjs';

installDom({ url: 'http://zephyrnest.test/home.html' });
const { renderPostContentHTML, findHashtags, hashtagUrl, parseCount, shareLabel } = await import('../../shared/js/modules/components/postText.js');
const { votesText, expiryText, percentOf, showsResults } = await import('../../shared/js/modules/components/postPoll.js');
const { videoSource } = await import('../../shared/js/modules/components/postVideo.js');
const { shareText, shareUrl } = await import('../../shared/js/modules/components/postActions.js');

before(() => usePostTexts('es'));

describe('hashtags', () => {
  const fifty = 'a'.repeat(50);
  const cases = [
    ['#ab', ['ab']],
    ['#a', []],
    ['x#abc', []],
    ['9#abc', []],
    ['_#abc', []],
    ['é#abc', ['abc']],
    ['(#abc)', ['abc']],
    ['hola #Viaje y #ñandú_2', ['Viaje', 'ñandú_2']],
    ['#日本語', ['日本語']],
    [`#${fifty}b`, [fifty]],
    ['##dos', ['dos']],
    ['#ab-cd', ['ab']],
    ['linea\n#abc', ['abc']],
  ];
  for (const [text, tags] of cases) test(JSON.stringify(text), () => assert.deepEqual(findHashtags(text), tags));

  test('a 51-character tag links its first 50 characters and leaves the last as text', () => {
    const html = renderPostContentHTML(`#${fifty}z`);
    assert.equal(html, `<span class="post-hashtag" role="link" tabindex="0" data-hashtag="${fifty}">#${fifty}</span>z`);
  });

  test('markup in the text is shown literally; the entities of escaped quotes never become tags', () => {
    const html = renderPostContentHTML(`<script>alert("x")</script> it's "#ok"`);
    assert.equal(html, '&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; it&#39;s &quot;<span class="post-hashtag" role="link" tabindex="0" data-hashtag="ok">#ok</span>&quot;');
  });

  test('line breaks become <br>', () => assert.equal(renderPostContentHTML('a\nb\r\nc'), 'a<br>b<br>c'));

  test('the search address lower-cases and encodes the tag', () => {
    assert.equal(hashtagUrl('Ñandú'), 'search.html?hashtag=%C3%B1and%C3%BA');
  });
});

describe('counters', () => {
  const cases = [['12', 12], [12, 12], [undefined, 0], [null, 0], ['x', 0], ['', 0], ['7.9', 7], [0, 0]];
  for (const [value, n] of cases) test(`${JSON.stringify(value)} → ${n}`, () => assert.equal(parseCount(value), n));
  test('a share count of 0 shows no number', () => {
    assert.equal(shareLabel(0), '');
    assert.equal(shareLabel('0'), '');
    assert.equal(shareLabel(undefined), '');
    assert.equal(shareLabel('3'), '3');
  });
});

describe('poll texts', () => {
  const NOW = Date.now();
  const at = (ms) => new Date(NOW + ms).toISOString();
  const H = 3_600_000;
  test('vote counts', () => {
    assert.equal(votesText(0), 'Sé el primero en votar');
    assert.equal(votesText('1'), '1 voto');
    assert.equal(votesText(2), '2 votos');
  });
  const expiry = [
    [null, 'Sin límite de tiempo'],
    [at(-1000), 'Encuesta finalizada'],
    [at(59 * 60_000), 'Finaliza en menos de 1 hora'],
    [at(H + 1000), 'Finaliza en 1h'],
    [at(23.9 * H), 'Finaliza en 23h'],
    [at(24 * H + 1000), 'Finaliza en 1d'],
    [at(71.5 * H), 'Finaliza en 2d'],
  ];
  for (const [end, text] of expiry) test(`ends ${end} → ${text}`, () => assert.equal(expiryText(end, NOW), text));

  test('percentages round, and are 0 without votes', () => {
    assert.equal(percentOf(1, 3), 33);
    assert.equal(percentOf(2, 3), 67);
    assert.equal(percentOf(0, 0), 0);
    assert.equal(percentOf('5', '10'), 50);
  });

  test('results show after voting or once ended', () => {
    assert.equal(showsResults({ my_votes: [], expires_at: null }, NOW), false);
    assert.equal(showsResults({ my_votes: [3], expires_at: null }, NOW), true);
    assert.equal(showsResults({ my_votes: [], expires_at: at(-1) }, NOW), true);
  });
});

describe('video provider', () => {
  const cases = [
    [{ video_id: 'dQw4w9WgXcQ' }, { provider: 'youtube', id: 'dQw4w9WgXcQ' }],
    [{ video_id: 'a-b_c-d_e-f' }, { provider: 'youtube', id: 'a-b_c-d_e-f' }],
    [{ video_id: 'short' }, null],
    [{ video_id: 'dQw4w9WgXcQ1' }, null],
    [{ video_id: 'local:17', video_url: '/uploads/videos/17.mp4', video_thumb: '/uploads/videos/17.jpg' },
      { provider: 'html5', src: 'http://zephyrnest.test/app/uploads/videos/17.mp4', poster: 'http://zephyrnest.test/app/uploads/videos/17.jpg' }],
    [{ video_id: 'local:17' }, null],
    [{ video_id: 'local:17', video_url: 'https://cdn.test/17.mp4' }, { provider: 'html5', src: 'https://cdn.test/17.mp4', poster: '' }],
    [{ video_id: null, image_url: '/x.jpg' }, null],
  ];
  for (const [post, source] of cases) test(JSON.stringify(post.video_id), () => assert.deepEqual(videoSource(post), source));
});

describe('share', () => {
  test('the link is built from the public base, the text from the first 50 characters', () => {
    assert.equal(shareUrl(9), 'http://zephyrnest.test/app/share?postId=9');
    assert.equal(shareText('x'.repeat(60)), `"${'x'.repeat(50)}..."`);
    assert.equal(shareText('hola'), '"hola..."');
    assert.equal(shareText(''), '¡Mira esta publicación!');
  });
});
