// Chat benchmark: messages per second through "send_message" -> "receive_message" on the real
// server with SQLite, for N concurrent direct conversations (100 by default). Each conversation
// keeps one message in flight: its sender emits, the server stores and commits the message,
// confirms it to the sender and delivers it to every socket of both users; the next message
// leaves when the partner's socket has received the previous one. Latency is measured from the
// emit to the partner's "receive_message". The load generator (socket.io-client 4.7.5, the
// pages' client) runs in this one Node process on the same machine, so it shares the CPU.
//
//   node bench/server/chat/run.mjs [--conversations 100] [--seconds 10] [--warmup 2] [--synchronous full|normal]
// Binary: ZN_SERVER_BIN (else found under build*/). The data folder is made under TMPDIR (else /tmp):
// point TMPDIR at the disk the server would use, since --synchronous full waits for it on every
// commit. Event rate limits are switched off: the load is far above what one person sends.
import { parseArgs } from 'node:util';
import { startServer } from '../../../tests/server/helpers/server.mjs';

const { values: opts } = parseArgs({
  options: {
    conversations: { type: 'string', default: '100' },
    seconds: { type: 'string', default: '10' },
    warmup: { type: 'string', default: '2' },
    synchronous: { type: 'string', default: 'full' },
  },
});
const N = Number(opts.conversations);

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function main() {
  const server = await startServer({
    config: {
      rate_limit: { register_max_per_address: 100000 },
      database: { sqlite_synchronous: opts.synchronous },
      realtime: { event_rate_per_second: 0, event_limits: '' },
    },
  });
  try {
    const users = [];
    for (let i = 0; i < 2 * N; i += 20)
      users.push(...await Promise.all(Array.from({ length: Math.min(20, 2 * N - i) }, () => server.registerUser())));
    const pairs = [];
    for (let i = 0; i < N; i++) {
      const [a, b] = [users[2 * i], users[2 * i + 1]];
      const room = [String(a.userId), String(b.userId)].sort().join('-');
      const sender = await server.connectSocket({ token: a.token, type: 'embed-chat.html' });
      const receiver = await server.connectSocket({ token: b.token, type: 'main_app' });
      pairs.push({ room, sender, receiver });
    }

    let measuring = false;
    let stopped = false;
    const latencies = [];
    let count = 0;
    const loops = pairs.map(({ room, sender, receiver }) => new Promise((resolve) => {
      let sentAt = 0;
      const send = () => {
        if (stopped) return resolve();
        sentAt = performance.now();
        sender.emit('send_message', { message_id: `temp-${Date.now()}`, content: 'benchmark message', roomName: room });
      };
      receiver.on('receive_message', () => {
        if (measuring) {
          latencies.push(performance.now() - sentAt);
          count++;
        }
        send();
      });
      sender.on('message_rejected', (r) => { console.error('rejected', r); process.exit(1); });
      send();
    }));

    await new Promise((r) => setTimeout(r, Number(opts.warmup) * 1000));
    measuring = true;
    const start = performance.now();
    await new Promise((r) => setTimeout(r, Number(opts.seconds) * 1000));
    measuring = false;
    const elapsed = (performance.now() - start) / 1000;
    stopped = true;
    await Promise.all(loops);

    latencies.sort((x, y) => x - y);
    console.log(`chat send_message -> receive_message, SQLite synchronous=${opts.synchronous}, ${N} concurrent direct conversations, ${elapsed.toFixed(1)} s (data in ${server.dataDir}):`);
    console.log(`  messages/s: ${(count / elapsed).toFixed(0)}`);
    console.log(`  latency ms: p50 ${percentile(latencies, 50).toFixed(2)}  p90 ${percentile(latencies, 90).toFixed(2)}  p99 ${percentile(latencies, 99).toFixed(2)}  max ${latencies.at(-1).toFixed(2)}`);
  } finally {
    await server.stop();
  }
}

await main();
