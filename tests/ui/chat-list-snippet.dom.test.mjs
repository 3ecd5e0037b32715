// The one-line preview of every content kind, in a table: text, icons, thumbnails and inline
// emojis as the list shows them; user text never becomes markup.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage, readSnippet } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html' });
const { getFormattedSnippet, buildReactionContent } = await import('../../shared/js/modules/chat/snippet.js');
const { buildMusicContent, buildAudioTag, buildMediaTag, buildGridContent } = await import('../../shared/js/modules/chat/contentTags.js');
const { API_BASE_URL } = await import('../../shared/js/modules/api.js');

const song = { id: 9, title: 'Bohemian Rhapsody Live', author: 'Queen', thumb: '/t.jpg', preview_url: '/p.mp3' };
const album = (n) => buildGridContent(Array.from({ length: n }, (_, i) => ({ id: `m${i}`, type: 'IMAGE', preview: `/uploads/p${i}.jpg`, size: 10 })));
const reaction = (text, emoji = '❤️', reactor = 'Bea') => buildReactionContent({ text, emoji, reactor });

before(() => useListLanguage('es'));

describe('getFormattedSnippet: each content kind (direct conversation)', () => {
  const cases = [
    ['empty', '', { text: '' }],
    ['only spaces', '   ', { text: '' }],
    ['mini-app at the start', '[WEBAPP:https://x.test/app|Ajedrez|/i.png]', { text: 'Mini-App: Ajedrez' }],
    ['mini-app after a text line with a mention', 'Hola [M:3:Cai]  juega\n[WEBAPP:https://x.test|Dados]', { text: '🎮 Hola @Cai juega' }],
    ['music', buildMusicContent(song), { text: '🎵 Bohemian Rhapsody Live' }],
    ['music with unreadable JSON', '[MUSIC_V1]{oops', { text: '🎵 Música' }],
    ['voice with duration', buildAudioTag('audio-1', '1:05', 2048), { text: 'Mensaje de voz (1:05)', icons: ['icon-mic'] }],
    ['voice with only a size', '[AUDIO_V1:audio-1_P_2048]', { text: 'Mensaje de voz', icons: ['icon-mic'] }],
    ['voice relay preview', '[AUDIO_V1:temp_P_0:07_P_0]', { text: 'Mensaje de voz (0:07)', icons: ['icon-mic'] }],
    ['single photo', buildMediaTag('IMAGE', 'm1', '/uploads/prev.jpg', 5), { text: 'Imagen', thumbs: [`${API_BASE_URL}/uploads/prev.jpg@17`] }],
    ['single video', buildMediaTag('VIDEO', 'm1', '/uploads/v.jpg', 5), { text: 'Video', thumbs: [`${API_BASE_URL}/uploads/v.jpg@17`] }],
    ['gif media is an image', buildMediaTag('GIF', 'm1', '', 5), { text: 'Imagen', thumbs: [] }],
    ['album of three', album(3), { text: '3 archivos', thumbs: [`${API_BASE_URL}/uploads/p0.jpg@17`] }],
    ['album of one', album(1), { text: 'Imagen', thumbs: [`${API_BASE_URL}/uploads/p0.jpg@17`] }],
    ['relay preview with a data image', '[MEDIA_IMAGE:temp_P_data:image/jpeg;base64,AAAA]', { text: 'Imagen', thumbs: ['data:image/jpeg;base64,AAAA@17'] }],
    ['media preview with a script address is dropped', '[MEDIA_IMAGE:m1_P_javascript:alert(1)_P_1]', { text: 'Imagen', thumbs: [] }],
    ['uploaded sticker', '/uploads/stickers/cat.webp', { text: 'Sticker', icons: ['icon-sticker'] }],
    ['gif service link', 'https://media.giphy.com/media/abc/giphy.gif', { text: 'Sticker', icons: ['icon-sticker'] }],
    ['http link to a video file', 'https://cdn.test/clip.mp4', { text: 'Sticker', icons: ['icon-sticker'] }],
    ['older uploads link to an image', '/uploads/chat/old.jpg', { text: 'Imagen', icons: ['icon-image'] }],
    ['older uploads link to a video', '/uploads/chat/old.mp4', { text: 'Video', icons: ['icon-video'] }],
    ['text with spaces collapsed', '  hola\u00A0\u00A0 que\n\ntal  ', { text: 'hola que tal' }],
    ['long text cut to 30 characters', 'abcdefghijklmnopqrstuvwxyz0123456789', { text: 'abcdefghijklmnopqrstuvwxyz0123...' }],
    ['exactly 30 characters stay whole', 'a'.repeat(30), { text: 'a'.repeat(30) }],
    ['mentions become names', '[M:4:Ana] y [M:all:Todos] y [R:5:Mods:#ff0000] y [M:all]', { text: '@Ana y @Todos y @Mods y @Todos' }],
    ['markup is shown literally', '<img src=x onerror=alert(1)>', { text: '<img src=x onerror=alert(1)>', elements: [] }],
    ['custom emojis are drawn and the text kept whole',
      'un texto bastante largo para cortar aquí [E:smile.png] [E:dance.json]',
      { text: 'un texto bastante largo para cortar aquí  ', emojis: ['img:smile.png@16px', 'dotlottie-player:dance.json@16px'] }],
  ];
  for (const [name, content, want] of cases) {
    test(name, () => {
      const got = readSnippet(getFormattedSnippet(content, false));
      for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${key} of ${JSON.stringify(content)}`);
    });
  }
});

describe('getFormattedSnippet: reactions', () => {
  const cases = [
    ['to a text, direct', reaction('hola [E:x.png] a todos los de aquí hoy'), false,
      { text: 'Reaccionó ❤️ a: "hola 😊 a todos los d..."', reactor: null, quote: '"hola 😊 a todos los d..."' }],
    ['to a text, group: the reactor in the accent colour', reaction('hey', '👍', 'Cai'), true,
      { text: 'Cai reaccionó 👍 a: "hey"', reactor: 'Cai', quote: '"hey"' }],
    ['to music: 15 characters of the title', reaction(buildMusicContent(song)), false, { quote: '🎵 Bohemian Rhapso...' }],
    ['to music without a title', reaction('[MUSIC_V1]{}'), false, { quote: '🎵 Música' }],
    ['to a voice message', reaction(buildAudioTag('a', '0:03', 1)), false, { quote: 'Mensaje de voz', icons: ['icon-mic'] }],
    ['to a video', reaction(buildMediaTag('VIDEO', 'v', '/uploads/v.jpg', 1)), false, { quote: 'Video', thumbs: [`${API_BASE_URL}/uploads/v.jpg@16`] }],
    ['to a gif', reaction(buildMediaTag('GIF', 'g', '/uploads/g.jpg', 1)), false, { quote: 'GIF' }],
    ['to a photo', reaction(buildMediaTag('IMAGE', 'p', '/uploads/p.jpg', 1)), false, { quote: 'Foto' }],
    ['to an album: the first preview and no label', reaction(album(4)), false, { quote: '', thumbs: [`${API_BASE_URL}/uploads/p0.jpg@16`] }],
    ['to a sticker', reaction('/uploads/stickers/s.png'), false, { quote: 'Sticker', icons: ['icon-sticker'] }],
    ['with a custom emoji drawn at 15 pixels', reaction('ok', '[E:fire.png]'), false, { emojis: ['img:fire.png@15px'] }],
    ['unreadable JSON', '[REACTION_V1]{not json', false, { text: 'Reaccionó a un mensaje' }],
    ['a reactor name with markup stays text', reaction('x', '❤️', '<b>Eve</b>'), true, { reactor: '<b>Eve</b>' }],
  ];
  for (const [name, content, isGroup, want] of cases) {
    test(name, () => {
      const got = readSnippet(getFormattedSnippet(content, isGroup));
      for (const [key, value] of Object.entries(want)) assert.deepEqual(got[key], value, `${key} of ${name}`);
    });
  }
});

test('texts follow the interface language', () => {
  useListLanguage('en');
  try {
    assert.equal(readSnippet(getFormattedSnippet(album(2))).text, '2 files');
    assert.equal(readSnippet(getFormattedSnippet(reaction('hi'), false)).text, 'Reacted ❤️ to: "hi"');
  } finally {
    useListLanguage('es');
  }
});
