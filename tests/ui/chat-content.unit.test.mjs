// The message content format: kinds, tags read and written, emoji-only texts, inline markup,
// room names, the group permission filter, quotes of answered messages and mention detection.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage } from './chat-support.mjs';
import {
  contentKind, isSystemNotice, parseMusic, buildMusicContent, parseAudioTag, buildAudioTag, parseMediaItems,
  buildGridContent, buildMediaTag, parseWebApp, isEmojiOnly, extractEmojis, looksLikeOutgoingSticker, firstCustomEmoji,
} from '../../shared/js/modules/chat/contentTags.js';
import { directRoomName, resolveConversation, isUsableId } from '../../shared/js/modules/chat/rooms.js';
import { parseInlineEmojis } from '../../shared/js/modules/chat/inlineMarkup.js';
import { filterOutgoing } from '../../shared/js/modules/chat/permissionFilter.js';
import { parentContentOf, parentUsername, describeParent } from '../../shared/js/modules/chat/replySnippet.js';
import { mentionsUser } from '../../shared/js/modules/chat/mentionRules.js';
import { API_BASE_URL } from '../../shared/js/modules/api.js';

const PREVIEW = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ==';

before(() => useLanguage('es'));

describe('content kinds', () => {
  const cases = [
    ['[MUSIC_V1]{"id":"9","title":"Song"}', 'music'],
    ['[AUDIO_V1:audio-1_P_0:07_P_5120]', 'audio'],
    ['[MEDIA_AUDIO:audio-1_P_0:07_P_5120]', 'audio'],
    [`[MEDIA_IMAGE:media-1-2_P_${PREVIEW}_P_900]`, 'media'],
    [`[MEDIA_GRID:media-1-2_P_IMAGE_P_${PREVIEW}_P_900]`, 'media'],
    ['/uploads/stickers/pack/cat.webp', 'sticker'],
    ['/uploads/stickers_temp/x.png', 'sticker'],
    ['https://media.giphy.com/media/abc/giphy.gif?cid=1', 'sticker'],
    ['https://cdn.example.com/dance.mp4', 'sticker'],
    ['https://cdn.example.com/clip.ogv', 'sticker'],
    ['look at /uploads/stickers/pack/cat.webp [E:cat.webp]', 'text'],
    ['photo.png', 'text'],
    ['Ana ha iniciado una partida\n[WEBAPP:https://games.example.com/chess|Ajedrez|https://games.example.com/i.png]', 'webapp'],
    ['hola [M:all:Todos] [E:cat.webp]', 'text'],
    ['', 'text'],
    [null, 'text'],
  ];
  for (const [content, kind] of cases) {
    test(`${JSON.stringify(content)} is ${kind}`, () => assert.equal(contentKind(content), kind));
  }

  test('system notices are texts with a marker', () => {
    assert.equal(isSystemNotice('👑 Ana es ahora administradora'), true);
    assert.equal(isSystemNotice('¡Grupo creado!'), true);
    assert.equal(isSystemNotice('hola 🚀'), true);
    assert.equal(isSystemNotice('hola'), false);
    assert.equal(isSystemNotice('[MUSIC_V1]{"title":"🚀"}'), false);
  });
});

describe('tags read and written', () => {
  test('music survives a round trip and broken JSON reads as nothing', () => {
    const song = { id: '7', title: 'Río', author: 'Ana', thumb: 'https://x/t.jpg', preview_url: 'https://x/p.mp3' };
    assert.deepEqual(parseMusic(buildMusicContent(song)), song);
    assert.equal(parseMusic('[MUSIC_V1]{oops'), null);
  });

  const audioCases = [
    ['[AUDIO_V1:audio-1_P_1:05_P_2048]', { id: 'audio-1', duration: '1:05', size: 2048 }],
    ['[AUDIO_V1:audio-1_P_2048]', { id: 'audio-1', duration: '0:00', size: 2048 }],
    ['[AUDIO_V1:audio-1_P_0:42]', { id: 'audio-1', duration: '0:42', size: 0 }],
    ['[AUDIO_V1:audio-1]', { id: 'audio-1', duration: '--:--', size: 0 }],
    ['[AUDIO_V1:audio-1_P__P_12]', { id: 'audio-1', duration: '--:--', size: 12 }],
    ['[AUDIO_V1:REPLY_P_0:09]', { id: 'REPLY', duration: '0:09', size: 0 }],
    ['[MEDIA_AUDIO:a_P_3:10_P_99]', { id: 'a', duration: '3:10', size: 99 }],
  ];
  for (const [content, expected] of audioCases) {
    test(`voice tag ${content}`, () => assert.deepEqual(parseAudioTag(content), expected));
  }
  test('a written voice tag reads back', () => {
    assert.deepEqual(parseAudioTag(buildAudioTag('audio-5', '0:12', 777)), { id: 'audio-5', duration: '0:12', size: 777 });
  });

  test('an album reads back in order, without repeated ids or items without id', () => {
    const items = [
      { id: 'media-1-1', type: 'IMAGE', preview: PREVIEW, size: 100 },
      { id: 'media-1-2', type: 'VIDEO', preview: '', size: 2_000_000 },
      { id: 'media-1-3', type: 'GIF', preview: PREVIEW, size: 7 },
    ];
    const content = buildGridContent(items);
    assert.ok(content.startsWith('[MEDIA_GRID:media-1-1_P_IMAGE_P_data:image/jpeg'));
    assert.deepEqual(parseMediaItems(content), items);
    const messy = `[MEDIA_GRID:${['a_P_IMAGE_P__P_1', '_P_IMAGE_P__P_2', 'a_P_VIDEO_P__P_3', 'b_P_GIF_P__P_4'].join('_I_')}]`;
    assert.deepEqual(parseMediaItems(messy).map((i) => [i.id, i.type, i.size]), [['a', 'IMAGE', 1], ['b', 'GIF', 4]]);
  });

  test('a single media tag reads as one item', () => {
    assert.deepEqual(parseMediaItems(buildMediaTag('VIDEO', 'media-9-1', PREVIEW, 4096)), [
      { id: 'media-9-1', type: 'VIDEO', preview: PREVIEW, size: 4096 },
    ]);
    assert.deepEqual(parseMediaItems('hola'), []);
  });

  test('mini-app cards with and without icon, and game starts', () => {
    assert.deepEqual(parseWebApp('Ana ha iniciado una partida\n[WEBAPP:https://g.example/chess|Ajedrez|https://g.example/i.png]'), {
      url: 'https://g.example/chess', title: 'Ajedrez', icon: 'https://g.example/i.png', lead: 'Ana ha iniciado una partida', isGameStart: true,
    });
    const plain = parseWebApp('[WEBAPP:https://g.example/quiz|Quiz]');
    assert.equal(plain.icon, '');
    assert.equal(plain.isGameStart, false);
  });
});

describe('emojis in text', () => {
  const emojiOnly = [
    ['[E:cat.webp]', true],
    ['[E:cat.webp][E:dog.webp]', false],
    ['😀', true],
    ['❤️', true],
    ['👨‍👩‍👧', true],
    ['🇪🇸', true],
    ['\u200B👍🏽\u200B', true],
    ['😀😀', false],
    ['a', false],
    ['1', false],
    ['', false],
  ];
  for (const [content, expected] of emojiOnly) {
    test(`emoji-only ${JSON.stringify(content)} → ${expected}`, () => assert.equal(isEmojiOnly(content), expected));
  }

  test('emojis are kept in order, custom tags included', () => {
    assert.equal(extractEmojis('hola 😊'), '😊');
    assert.equal(extractEmojis('a [E:cat.webp] b 👍🏽 c 🇪🇸'), '[E:cat.webp]👍🏽🇪🇸');
    assert.equal(extractEmojis('hola'), '');
    assert.equal(firstCustomEmoji('x [E:a.json] [E:b.png]'), 'a.json');
  });

  test('outgoing stickers are paths, GIF links or media file names', () => {
    for (const s of ['/uploads/stickers/p/a.webp', 'https://media.giphy.com/x', 'https://x.example/a.webm']) assert.equal(looksLikeOutgoingSticker(s), true, s);
    for (const s of ['hola', '[MUSIC_V1]{}', 'https://x.example/page']) assert.equal(looksLikeOutgoingSticker(s), false, s);
  });
});

describe('inline markup', () => {
  test('typed markup stays text', () => {
    assert.equal(parseInlineEmojis('<b>hola</b> & "adiós"'), '&lt;b&gt;hola&lt;/b&gt; &amp; &quot;adiós&quot;');
  });

  const mentionCases = [
    ['[M:all]', '@Todos', 'data-user-id="all"'],
    ['[M:all:Todos]', '@Todos', 'data-user-id="all"'],
    ['[M:12:Ana]', '@Ana', 'data-user-id="12"'],
    ['[M:12]', '@usuario', 'data-user-id="12"'],
    ['[R:5:Mods:#ff0000]', '@Mods', 'style="color:#ff0000;border-color:#ff0000"'],
    ['[R:5:]', '@Rol', 'data-role-id="5"'],
  ];
  for (const [tag, label, attribute] of mentionCases) {
    test(`mention ${tag}`, () => {
      const html = parseInlineEmojis(`hi ${tag}!`);
      assert.ok(html.includes(`>${label}</span>!`), html);
      assert.ok(html.includes(attribute), html);
    });
  }

  test('a role colour that is not a colour is left out, names stay escaped', () => {
    const html = parseInlineEmojis('[R:5:<i>x</i>:red;background:url(x)]');
    assert.ok(!html.includes('style='), html);
    assert.ok(html.includes('@&lt;i&gt;x&lt;/i&gt;'), html);
  });

  test('custom emojis become images or animation players under the emoji folder', () => {
    const image = parseInlineEmojis('[E:cat.webp]');
    assert.ok(image.startsWith('<img class="inline-emoji"'), image);
    assert.ok(image.includes(`src="${API_BASE_URL}/uploads/emojis/cat.webp"`));
    assert.ok(image.includes('data-file="cat.webp"'));
    const anim = parseInlineEmojis('[E:party.lottie]');
    assert.ok(anim.startsWith('<dotlottie-player class="inline-emoji is-animated"') && anim.includes(' loop'), anim);
    // Only this server's emoji files: an outside address (or a way out of the folder) stays text.
    for (const file of ['https://cdn.example/x.png', 'http://127.0.0.1:9/x.png', '../../api/user/me', '/x.png', 'a/../../b.png', 'x.png?track=1']) {
      const html = parseInlineEmojis(`[E:${file}]`);
      assert.ok(!html.includes('<img') && !html.includes('<dotlottie'), `${file}: ${html}`);
    }
    assert.ok(parseInlineEmojis(`[E:${API_BASE_URL}/uploads/emojis/x.png]`).includes(`src="${API_BASE_URL}/uploads/emojis/x.png"`));
    assert.ok(parseInlineEmojis('[E:pack/cat.webp]').includes(`src="${API_BASE_URL}/uploads/emojis/pack/cat.webp"`));
    assert.ok(parseInlineEmojis('[E:x" onerror="alert(1)]').includes('data-file="x&quot; onerror=&quot;alert(1)"'));
  });
});

describe('rooms', () => {
  test('direct rooms sort the ids as text', () => {
    assert.equal(directRoomName(3, 116), '116-3');
    assert.equal(directRoomName('116', '3'), '116-3');
    assert.equal(directRoomName(20, 9), '20-9');
  });

  const pages = [
    ['?groupId=7', 'me', { kind: 'group', groupId: '7', partnerId: null, roomName: 'group_7' }],
    ['?userId=3', '116', { kind: 'direct', partnerId: '3', roomName: '116-3' }],
    ['?userId=3&groupId=3', '116', { kind: 'direct', partnerId: '3', roomName: '116-3' }],
    ['?userId=3&isMatch=true&roomId=match_abc&expiresAt=99', '116', { kind: 'match', roomName: 'match_abc', expiresAt: 99 }],
    ['?userId=undefined&groupId=null', '1', { kind: null, roomName: null }],
    ['?groupId=7&hash=abc&embed=1', '1', { kind: 'group', hash: 'abc', embedded: true }],
  ];
  for (const [query, me, expected] of pages) {
    test(`page ${query}`, () => {
      const conv = resolveConversation(query, me);
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(conv[key], value, key);
    });
  }
  test('usable ids', () => {
    assert.deepEqual([5, '5', 0, '', null, undefined, 'undefined', 'null'].map(isUsableId), [true, true, true, false, false, false, false, false]);
  });
});

describe('group permission filter', () => {
  const emojisOnly = { can_send_messages: false, can_use_emojis: true, can_use_stickers: true, can_use_music: true };
  const cases = [
    ['hola 😊 typed by an emoji-only role', 'hola 😊', 'text', emojisOnly, { action: 'send', content: '😊' }],
    ['hola alone is refused', 'hola', 'text', emojisOnly, { action: 'refuse' }],
    ['custom emojis survive', 'mira [E:cat.webp]!', 'text', emojisOnly, { action: 'send', content: '[E:cat.webp]' }],
    ['no text and no emojis drops', 'hola', 'text', { can_send_messages: false, can_use_emojis: false }, { action: 'drop' }],
    ['stickers need their right', '/uploads/stickers/a.webp', 'sticker', { can_send_messages: true, can_use_stickers: false }, { action: 'drop' }],
    ['music needs its right', '[MUSIC_V1]{}', 'music', { can_send_messages: true, can_use_music: false }, { action: 'drop' }],
    ['a sticker of an emoji-only role passes', '/uploads/stickers/a.webp', 'sticker', emojisOnly, { action: 'send', content: '/uploads/stickers/a.webp' }],
    ['full rights send as typed', 'hola', 'text', { can_send_messages: true }, { action: 'send', content: 'hola' }],
    ['outside groups everything passes', 'hola', 'text', null, { action: 'send', content: 'hola' }],
  ];
  for (const [name, content, kind, permissions, expected] of cases) {
    test(name, () => assert.deepEqual(filterOutgoing(content, kind, permissions), expected));
  }
});

describe('quotes of answered messages', () => {
  test('the parent content of an answer', () => {
    assert.equal(parentContentOf({ content: '[AUDIO_V1:audio-1_P_0:37_P_999]' }, { shownDuration: '0:37' }), '[AUDIO_V1:REPLY_P_0:37]');
    assert.equal(parentContentOf({ content: '[AUDIO_V1:audio-1_P_999]' }), '[AUDIO_V1:REPLY_P_0:00]');
    const music = parentContentOf({ content: buildMusicContent({ id: 1, title: 'Río', author: 'A', thumb: 't.jpg', preview_url: 'p' }) });
    assert.equal(music, '[MUSIC_V1]{"title":"Río","thumb":"t.jpg"}');
    assert.equal(parentContentOf({ content: 'hola' }), 'hola');
    assert.equal(parentContentOf(null, { fallbackText: 'texto visible' }), 'texto visible');
    assert.equal(parentContentOf(null), 'Mensaje');
  });

  test('the author an answer names', () => {
    assert.equal(parentUsername({ sender_id: 4, username: 'Ana' }, '4'), 'Tú');
    assert.equal(parentUsername({ sender_id: 5, username: 'Ana' }, '4'), 'Ana');
    assert.equal(parentUsername({ sender_id: 5 }, '4'), 'Usuario');
  });

  const quoteCases = [
    ['[AUDIO_V1:REPLY_P_0:37]', { kind: 'voice', duration: '0:37' }],
    ['[AUDIO_V1:audio-1_P_12:05_P_99]', { kind: 'voice', duration: '12:05' }],
    ['[AUDIO_V1:audio-1_P_99]', { kind: 'voice', duration: null }],
    ['[MUSIC_V1]{"title":"Río","thumb":"t.jpg"}', { kind: 'music', title: 'Río', thumb: 't.jpg' }],
    [`[MEDIA_GRID:m1_P_IMAGE_P_${PREVIEW}_P_1_I_m2_P_IMAGE_P__P_1]`, { kind: 'media', thumb: PREVIEW }],
    ['/uploads/stickers/p/a.webp', { kind: 'image', url: '/uploads/stickers/p/a.webp' }],
    ['https://x.example/a.mp4', { kind: 'video', url: 'https://x.example/a.mp4' }],
    ['hola [E:cat.webp]', { kind: 'text', text: 'hola [E:cat.webp]' }],
  ];
  for (const [content, expected] of quoteCases) {
    test(`quote of ${content.slice(0, 30)}`, () => assert.deepEqual(describeParent(content), expected));
  }
});

describe('mentions of the signed-in user', () => {
  const cases = [
    ['by id', { sender_id: 2, content: 'hola [M:7:Yo]' }, {}, true],
    ['everyone', { sender_id: 2, content: '[M:all:Todos] a comer' }, {}, true],
    ['another member', { sender_id: 2, content: '[M:70:Otro]' }, {}, false],
    ['own message', { sender_id: 7, content: '[M:all:Todos]' }, {}, false],
    ['a role of mine', { sender_id: 2, content: '[R:5:Mods:#f00]' }, { groupId: 3, roleIds: ['5'] }, true],
    ['a role not mine', { sender_id: 2, content: '[R:6:Otros:#f00]' }, { groupId: 3, roleIds: ['5'] }, false],
    ['roles outside groups', { sender_id: 2, content: '[R:5:Mods:#f00]' }, { roleIds: ['5'] }, false],
    ['an answer to me', { sender_id: 2, content: 'sí', parent_author_id: 7 }, {}, true],
  ];
  for (const [name, message, ctx, expected] of cases) {
    test(name, () => assert.equal(mentionsUser(message, { myId: '7', ...ctx }), expected));
  }
});
