// One history answer holds a bounded amount of message text: a page whose messages are larger ends
// early with hasMore, and the page's own way of reading on (offset + what it got) reaches every
// message once. Reads of many small messages, as a jump to an old message makes, stay whole.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, directRoom, sendText } from './chat-fixture.mjs';

const MAX_BYTES = 3000;

describe('history answers are bounded', () => {
  let server, ana, bea, cai, room;
  before(async () => {
    server = await startServer({ config: { chat: { history_max_bytes: MAX_BYTES } } });
    [ana, bea, cai] = await chatUsers(server, 3);
    room = directRoom(ana, bea);
  });
  after(async () => { await server?.stop(); });

  const page = async (limit, offset, partner = bea) => (await server.api(`/api/chat/history/${partner.userId}?limit=${limit}&offset=${offset}`, { token: ana.token })).body;

  test('large messages are paged within the bound; the pages together hold each message once', async () => {
    const sent = [];
    for (let i = 0; i < 7; i++) sent.push((await sendText(ana, room, `${i}`.padEnd(900, '·'))).message.message_id);
    const giant = (await sendText(bea, room, 'g'.repeat(MAX_BYTES * 2))).message.message_id;
    sent.push(giant);

    const first = await page(100, 0);
    assert.deepEqual(first.messages.map((m) => m.message_id), [giant], 'a message above the bound comes alone');
    assert.equal(first.hasMore, true);
    const seen = [...first.messages];
    let offset = first.messages.length;
    for (let guard = 0; guard < 20; guard++) {
      const next = await page(100, offset);
      const bytes = next.messages.reduce((n, m) => n + Buffer.byteLength(m.content), 0);
      assert.ok(bytes <= MAX_BYTES, `page at ${offset}: ${bytes} bytes`);
      assert.ok(next.messages.length > 0);
      seen.unshift(...next.messages);
      offset += next.messages.length;
      if (!next.hasMore) break;
    }
    assert.deepEqual(seen.map((m) => m.message_id), sent, 'oldest first, each once');
  });

  test('a jump to an old message reads offsetNeeded + 15 small messages in one answer', async () => {
    const small = [];
    for (let i = 0; i < 40; i++) small.push((await sendText(ana, directRoom(ana, cai), `m${i}`)).message.message_id);
    const target = small[20];
    const context = (await server.api(`/api/chat/messages/${target}/context`, { token: ana.token })).body;
    assert.equal(context.offsetNeeded, 19);
    const answer = await page(context.offsetNeeded + 15, 0, cai);
    assert.deepEqual(answer.messages.map((m) => m.message_id), small.slice(6));
    assert.equal(answer.hasMore, true);
    assert.ok(answer.messages.some((m) => m.message_id === target));
  });
});
