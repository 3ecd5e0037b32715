// A message whose confirmation was lost is sent again by the page with the same client id: the
// server answers the message it stored the first time, also after a restart, and stores it once.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startServer } from '../helpers/server.mjs';
import { chatUsers, directRoom, waitFor, sql } from './chat-fixture.mjs';

describe('retried sends', () => {
  let server, dataDir;
  after(async () => {
    await server?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  test('the same client id answers the stored message, across a restart; other ids and senders store anew', async () => {
    dataDir = await mkdtemp(path.join(tmpdir(), 'zn-retries-'));
    server = await startServer({ dataDir });
    const [ana, bea] = await chatUsers(server, 2);
    const room = directRoom(ana, bea);
    const send = (user, id, content) => user.socket.emitWithAck('send_message', { message_id: id, content, roomName: room });

    const first = await send(ana, 'temp-1', 'hola');
    assert.equal(first.success, true);
    const confirmed = waitFor(ana.socket, 'message_confirmed', (c) => c.tempId === 'temp-1');
    const again = await send(ana, 'temp-1', 'hola');
    assert.deepEqual(again.message.message_id, first.message.message_id);
    assert.equal((await confirmed).realMessage.message_id, first.message.message_id, 'the retry is confirmed too');

    await server.stop();
    server = await startServer({ dataDir });
    ana.socket = await server.connectSocket({ token: ana.token });
    bea.socket = await server.connectSocket({ token: bea.token });
    const afterRestart = await send(ana, 'temp-1', 'hola');
    assert.equal(afterRestart.message.message_id, first.message.message_id);

    const other = await send(ana, 'temp-2', 'hola');
    const fromBea = await send(bea, 'temp-1', 'hola');
    const otherText = await send(ana, 'temp-1', 'otra cosa');
    const ids = [first, other, fromBea, otherText].map((a) => a.message.message_id);
    assert.equal(new Set(ids).size, 4, 'another id, another sender, another text: new messages');
    const rows = await sql(server, `SELECT sender_id, content FROM chat_messages WHERE conversation = '${room}' ORDER BY id`);
    assert.deepEqual(rows.map((r) => r.sender_id), [ana.userId, ana.userId, bea.userId, ana.userId]);
  });
});
