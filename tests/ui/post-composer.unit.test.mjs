// The composer's rules: the poll validation order and end time, the poll summary, and the
// publish request (fields in order, endpoint, status line, refusals).
process.env.TZ = 'UTC';
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { usePostTexts } from './post-support.mjs';

installDom({ url: 'http://zephyrnest.test/create_post.html' });
const { validatePoll, pollSummary } = await import('../../shared/js/modules/createPost/pollRules.js');
const { buildPostForm, endpointFor, statusFor, refusalText } = await import('../../shared/js/modules/createPost/publishForm.js');
const { cleanSong } = await import('../../shared/js/modules/createPost/musicSheet.js');
const { takePendingSong } = await import('../../shared/js/modules/pages/createPost.js');
const { memoryStorage } = await import('./helpers/doubles.mjs');

before(() => usePostTexts('es'));

const NOW = Date.parse('2025-06-04T15:30:00Z');
const opts = (...texts) => texts.map((text) => ({ text, image: null }));
const form = (fields) => ({ question: '¿Cuál?', options: opts('Uno', 'Dos'), allowMultiple: false, audience: 'everyone', duration: '86400', customDate: '', ...fields });

describe('poll validation', () => {
  const cases = [
    ['empty question first, whatever else is wrong', { question: '   ', options: opts('x', 'X') }, 'Escribe una pregunta para la encuesta.'],
    ['one option with text (blank rows dropped)', { options: opts('Uno', '  ', '') }, 'Necesitas al menos 2 opciones.'],
    ['seven options', { options: opts('1', '2', '3', '4', '5', '6', '7') }, 'Máximo 6 opciones.'],
    ['"Sí" and "sí" repeat', { options: opts('Sí', 'sí') }, 'Hay opciones repetidas.'],
    ['repeated before the date check', { options: opts('A', 'a'), duration: 'custom' }, 'Hay opciones repetidas.'],
    ['custom without a date', { duration: 'custom' }, 'Elige una fecha y hora límite.'],
    ['custom date in the past', { duration: 'custom', customDate: '2025-06-04T15:00' }, 'La fecha límite debe ser en el futuro.'],
    ['custom date now', { duration: 'custom', customDate: '2025-06-04T15:30' }, 'La fecha límite debe ser en el futuro.'],
  ];
  for (const [name, fields, error] of cases) test(name, () => assert.equal(validatePoll(form(fields), NOW).error, error));

  test('a blank third option is dropped silently; the end is fixed when saved', () => {
    const { poll } = validatePoll(form({ options: opts(' Uno ', 'Dos', '  '), duration: '3600' }), NOW);
    assert.deepEqual(poll.options.map((o) => o.text), ['Uno', 'Dos']);
    assert.equal(poll.expiresAt, '2025-06-04T16:30:00.000Z');
    assert.equal(validatePoll(form({ duration: 'none' }), NOW).poll.expiresAt, null);
    assert.equal(validatePoll(form({ duration: 'custom', customDate: '2025-06-05T10:00' }), NOW).poll.expiresAt, '2025-06-05T10:00:00.000Z');
  });

  test('the preview line', () => {
    const poll = (fields) => validatePoll(form(fields), NOW).poll;
    assert.equal(pollSummary(poll({})), 'Una opción · Todos pueden votar · Termina en 1 día');
    assert.equal(pollSummary(poll({ allowMultiple: true, audience: 'followers', duration: 'none' })), 'Varias opciones · Solo seguidores · Sin límite de tiempo');
    assert.match(pollSummary(poll({ duration: 'custom', customDate: '2025-06-05T10:00' })), /^Una opción · Todos pueden votar · Hasta el 5\/6\/2025 10:00$/);
  });
});

describe('publish request', () => {
  const file = (name, type) => new File(['x'], name, { type });
  test('fields in order, JSON parts as text, one image per poll option that has one', () => {
    const a = file('a.png', 'image/png');
    const c = file('c.png', 'image/png');
    const { poll } = validatePoll(form({ options: [{ text: 'A', image: a }, { text: 'B', image: null }, { text: 'C', image: c }] }), NOW);
    const data = buildPostForm({
      text: '  hola #Viaje  ', community: { id: 4 }, tagged: [{ id: 9 }, { id: 12 }], poll,
      music: { title: 'T', author: 'Au', thumb: 'https://x/t.jpg', preview_url: 'https://x/p.mp3', extra: 1 }, medium: null,
    });
    assert.deepEqual([...data.keys()], ['content', 'communityId', 'taggedUserIds', 'poll', 'pollOptionImages', 'pollOptionImages', 'music']);
    assert.equal(data.get('content'), 'hola #Viaje');
    assert.equal(data.get('taggedUserIds'), '["9","12"]');
    assert.deepEqual(JSON.parse(data.get('poll')), {
      question: '¿Cuál?', options: [{ text: 'A', hasImage: true }, { text: 'B', hasImage: false }, { text: 'C', hasImage: true }],
      allowMultiple: false, audience: 'everyone', expiresAt: '2025-06-05T15:30:00.000Z',
    });
    assert.deepEqual(data.getAll('pollOptionImages').map((f) => f.name), ['a.png', 'c.png']);
    assert.deepEqual(JSON.parse(data.get('music')), { title: 'T', author: 'Au', thumb: 'https://x/t.jpg', preview_url: 'https://x/p.mp3' });
  });

  test('an empty text is still sent; a medium goes last as postImage with its name', () => {
    const state = { text: '', community: null, tagged: [], poll: null, music: null, medium: { file: file('clip.mp4', 'video/mp4'), kind: 'video' } };
    const data = buildPostForm(state);
    assert.deepEqual([...data.keys()], ['content', 'postImage']);
    assert.equal(data.get('postImage').name, 'clip.mp4');
    assert.equal(endpointFor(state), '/api/posts/create-video-post');
    assert.equal(statusFor(state), 'Subiendo video... Esto puede tardar.');
    assert.equal(endpointFor({ medium: { kind: 'image' } }), '/api/posts/create');
    assert.equal(statusFor({ medium: { kind: 'image' } }), 'Subiendo imagen...');
    assert.equal(statusFor({ poll: {} }), 'Publicando encuesta...');
    assert.equal(statusFor({}), 'Publicando...');
  });

  test('refusals: a mute with and without an end, any other error with its message', () => {
    assert.equal(refusalText({ data: { muted: true, mutedUntil: '2025-06-05T10:00:00Z' } }), `Estás silenciado hasta el ${new Date('2025-06-05T10:00:00Z').toLocaleString('es-ES')}.`);
    assert.equal(refusalText({ data: { muted: true, mutedUntil: null } }), 'Has sido silenciado y no puedes publicar.');
    assert.equal(refusalText({ message: 'Texto demasiado largo', data: {} }), '❌ Error: Texto demasiado largo');
  });

  test('a pending song is taken once, with only web addresses kept', () => {
    const storage = memoryStorage({ brumelPendingMusic: JSON.stringify({ title: 'T', author: 'A', thumb: 'javascript:x', preview_url: 'https://p/1.mp3' }) });
    assert.deepEqual(takePendingSong(storage), { title: 'T', author: 'A', thumb: '', preview_url: 'https://p/1.mp3' });
    assert.equal(storage.getItem('brumelPendingMusic'), null);
    const broken = memoryStorage({ brumelPendingMusic: '{nope' });
    assert.equal(takePendingSong(broken), null);
    assert.equal(broken.getItem('brumelPendingMusic'), null);
    assert.equal(cleanSong({ author: 'sin título' }), null);
  });
});
