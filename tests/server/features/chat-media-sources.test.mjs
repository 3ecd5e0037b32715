// Pictures a message makes every reader fetch come from this server's uploads (custom emojis,
// stickers) or the GIF service (stickers): a message or reaction naming any other address is refused.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, directRoom, sendText } from './chat-fixture.mjs';

describe('media sources of messages', () => {
  let server, ana, bea, room;
  before(async () => {
    server = await startServer();
    [ana, bea] = await chatUsers(server, 2);
    room = directRoom(ana, bea);
  });
  after(async () => { await server?.stop(); });

  test('custom emojis and stickers from elsewhere are refused at send time', async () => {
    const cases = [
      ['hola [E:cat.webp] [E:pack/dog.json]', true],
      ['/uploads/stickers/pack/cat.webp', true],
      ['https://media.giphy.com/media/abc/giphy.gif', true],
      ['https://example.com/a.png is a nice picture', true],
      ['hola [E:https://tracker.example/pixel.png]', false],
      ['[E://tracker.example/pixel.png]', false],
      ['[E:../../api/user/me]', false],
      ['https://tracker.example/pixel.png', false],
      ['https://tracker.example/uploads/stickers/a.webp', false],
      ['https://giphy.com.tracker.example/a.gif', false],
      ['https://u@media.giphy.com/a.gif', false],
    ];
    for (const [content, allowed] of cases) {
      const answer = await sendText(ana, room, content);
      assert.equal(answer.success, allowed, `${content}: ${JSON.stringify(answer)}`);
      if (!allowed) assert.equal(answer.code, 'OUTSIDE_MEDIA', content);
    }
  });

  test('a reaction with an outside custom emoji is refused on both ways of reacting', async () => {
    const { message } = await sendText(bea, room, 'reacciona');
    const bad = '[E:https://tracker.example/p.png]';
    const ack = await ana.socket.emitWithAck('send_reaction', { messageId: message.message_id, emoji: bad, roomName: room });
    assert.deepEqual([ack.success, ack.code], [false, 'INVALID_REACTION']);
    const rest = await server.api(`/api/chat/messages/${message.message_id}/react`, { token: ana.token, body: { emoji: bad } });
    assert.deepEqual([rest.status, rest.body.code], [400, 'OUTSIDE_MEDIA']);
    const good = await server.api(`/api/chat/messages/${message.message_id}/react`, { token: ana.token, body: { emoji: '[E:cat.webp]' } });
    assert.equal(good.status, 200);
  });
});
