// Rendering benchmark of the conversation: a history page of 100 mixed messages and 1,000 messages
// (first paint of the list, and scrolling back through older pages of 100), each against building
// the same number of plain text nodes in the same page; the ratio is the figure. Also the heap and
// node count of the list after 1,000 messages. Runs in Debian's Chromium and prints the figures.
//
//   node bench/ui/chat/render.bench.mjs [--runs 7]
//
// Each run opens the page afresh (code not yet optimised, as on a real first visit) and times the
// plain list and the chat list alternately; a first visit warms the browser up and is not counted.
// BENCH_SPLIT=1 prints each run's build / layout / paint split.
import { servePages, launchChromium, median, argNumber } from '../harness.mjs';
import { mixedMessages } from './fixtures.mjs';
import { RENDER_PAGE } from './renderPage.mjs';

const RUNS = argNumber('runs', 7);

const ms = (v) => `${v.toFixed(1)} ms`;

async function main() {
  const server = await servePages(RENDER_PAGE);
  const { origin } = server;
  const browser = await launchChromium();
  const results = [];
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'es-ES' });
    const page = await context.newPage();
    await page.addInitScript((o) => { window.__ZN_BACKEND_ORIGIN__ = o; }, origin);
    const open = async () => {
      await page.goto(`${origin}/__bench.html`);
      await page.waitForFunction(() => window.bench);
      await page.evaluate(() => window.bench.ready);
    };
    await open();
    await page.evaluate((m) => window.bench.firstPaint(m, false), mixedMessages(100));
    for (const count of [100, 1000]) {
      const messages = mixedMessages(count);
      const chat = [];
      const plain = [];
      for (let run = 0; run < RUNS; run++) {
        await open();
        plain.push(await page.evaluate((m) => window.bench.firstPaint(m, true), messages));
        chat.push(await page.evaluate((m) => window.bench.firstPaint(m, false), messages));
        if (process.env.BENCH_SPLIT) console.log(count, await page.evaluate(() => window.lastSplit));
      }
      results.push({ what: `first paint, ${count} messages`, chat: median(chat), plain: median(plain) });
    }
    const thousand = mixedMessages(1000);
    const chatPages = [];
    const plainPages = [];
    for (let run = 0; run < RUNS; run++) {
      await open();
      plainPages.push((await page.evaluate((m) => window.bench.olderPages(m, 100, true), thousand)).total);
      chatPages.push((await page.evaluate((m) => window.bench.olderPages(m, 100, false), thousand)).total);
    }
    results.push({ what: 'older pages, 9 × 100 prepended', chat: median(chatPages), plain: median(plainPages) });

    await open();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const metrics = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const { metrics: list } = await cdp.send('Performance.getMetrics');
      return Object.fromEntries(list.map((m) => [m.name, m.value]));
    };
    const empty = await metrics();
    await page.evaluate((m) => window.bench.olderPages(m, 100, false), thousand);
    const full = await metrics();

    console.log(`Chat rendering (median of ${RUNS} runs, Chromium ${browser.version()}, 1280×800)`);
    console.log('case                                   chat         plain nodes   ratio');
    for (const r of results) console.log(`${r.what.padEnd(38)} ${ms(r.chat).padStart(10)}   ${ms(r.plain).padStart(10)}   ${(r.chat / r.plain).toFixed(2)}×`);
    console.log(`per older page of 100: chat ${ms(median(chatPages) / 9)}, plain ${ms(median(plainPages) / 9)}`);
    console.log(`list of 1,000 messages: JS heap ${((full.JSHeapUsedSize - empty.JSHeapUsedSize) / 1048576).toFixed(1)} MB more than empty (${(full.JSHeapUsedSize / 1048576).toFixed(1)} MB total), ${full.Nodes - empty.Nodes} more DOM nodes`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
