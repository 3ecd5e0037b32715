// Memory of the conversation page after loading 1,000 messages: the real page in Chromium against
// the real server, scrolled up until every page of history is drawn. Prints the JS heap, the DOM
// node count and the renderer process's proportional set size, after the first page and at 1,000.
//
//   ZN_SERVER_BIN=build/.../zephyrnest-server node bench/ui/chat/page-memory.bench.mjs
import { readFile } from 'node:fs/promises';
import { startBrowserEnv } from '../../../tests/e2e/helpers/browser.mjs';
import { mixedMessages } from './fixtures.mjs';

const TOTAL = 1000;

async function pss(pid) {
  try {
    const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(/^Pss:\s+(\d+) kB/m.exec(text)?.[1] || 0) * 1024;
  } catch {
    return 0;
  }
}

async function main() {
  const env = await startBrowserEnv();
  const { server } = env;
  try {
    const ana = await server.registerUser({ username: 'Ana' });
    const bea = await server.registerUser({ username: 'Bea' });
    for (const [x, y] of [[ana, bea], [bea, ana]]) await server.api(`/api/user/follow/${y.userId}`, { token: x.token, method: 'POST' });
    const room = [String(ana.userId), String(bea.userId)].sort().join('-');
    const sockets = { [ana.userId]: await server.connectSocket({ token: ana.token }), [bea.userId]: await server.connectSocket({ token: bea.token }) };
    const contents = mixedMessages(TOTAL, { group: false }).map((m) => m.content);
    for (let i = 0; i < TOTAL; i++) {
      const sender = i % 3 ? bea : ana;
      const ack = await sockets[sender.userId].emitWithAck('send_message', { message_id: `temp-${i}`, content: contents[i], roomName: room, created_at: new Date().toISOString() });
      if (!ack?.success) throw new Error(`send refused: ${JSON.stringify(ack)}`);
    }

    const page = await env.newPage({ initScript: `localStorage.setItem('authToken', ${JSON.stringify(ana.token)});` });
    const cdp = await page.context().newCDPSession(page);
    const browserCdp = await env.browser.newBrowserCDPSession();
    await cdp.send('Performance.enable');
    const measure = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const { metrics } = await cdp.send('Performance.getMetrics');
      const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
      const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
      const renderers = processInfo.filter((p) => p.type === 'renderer');
      let renderer = 0;
      for (const p of renderers) renderer = Math.max(renderer, await pss(p.id));
      return { heap: m.JSHeapUsedSize, nodes: m.Nodes, renderer };
    };
    const started = Date.now();
    await page.goto(env.url(`chat.html?userId=${bea.userId}`));
    await page.waitForFunction(() => Number(document.getElementById('messages-container')?.dataset.loads || 0) >= 1);
    const first = await measure();
    const firstCount = await page.$$eval('.message-bubble', (b) => b.length);
    await page.hover('#messages-container');
    while ((await page.$$eval('.message-bubble', (b) => b.length)) < TOTAL) {
      if (await page.$eval('#messages-container', (c) => c.scrollTop === 0)) await page.mouse.wheel(0, 300);
      await page.mouse.wheel(0, -5000);
      await page.waitForTimeout(30);
      if (Date.now() - started > 180_000) throw new Error('history did not finish loading');
    }
    const full = await measure();
    const mb = (v) => `${(v / 1048576).toFixed(1)} MB`;
    console.log(`Conversation page memory (Chromium ${env.browser.version()}, direct conversation, mixed messages)`);
    console.log(`after the first page (${firstCount} messages): JS heap ${mb(first.heap)}, ${first.nodes} DOM nodes, renderer PSS ${mb(first.renderer)}`);
    console.log(`after ${TOTAL} messages:            JS heap ${mb(full.heap)}, ${full.nodes} DOM nodes, renderer PSS ${mb(full.renderer)}`);
    console.log(`per message: ${((full.heap - first.heap) / (TOTAL - firstCount) / 1024).toFixed(2)} KB of JS heap, ${((full.nodes - first.nodes) / (TOTAL - firstCount)).toFixed(1)} nodes, ${((full.renderer - first.renderer) / (TOTAL - firstCount) / 1024).toFixed(1)} KB of renderer PSS`);
    for (const s of Object.values(sockets)) s.disconnect();
  } finally {
    await env.stop();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
