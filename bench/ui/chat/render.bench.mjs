// Rendering benchmark of the conversation: a history page of 100 mixed messages and 1,000 messages
// (first paint of the list, and scrolling back through older pages of 100), each against building
// the same number of plain text nodes in the same page; the ratio is the figure. Also the heap and
// node count of the list after 1,000 messages. Runs in Debian's Chromium and prints the figures.
//
//   node bench/ui/chat/render.bench.mjs [--runs 5]
import { servePages, launchChromium, median, argNumber } from '../harness.mjs';
import { mixedMessages } from './fixtures.mjs';

const RUNS = argNumber('runs', 5);

const BENCH_PAGE = `<!DOCTYPE html><html lang="es" data-theme="purple" data-mode="dark"><head><meta charset="utf-8">
<link rel="stylesheet" href="/css/global.css"><link rel="stylesheet" href="/css/components.css"><link rel="stylesheet" href="/css/chat.css">
</head><body class="chat-body"><div class="chat-page is-group"><header class="chat-header"></header><div></div>
<main class="chat-main"><div class="messages-container" id="messages-container"></div></main><footer class="chat-footer"></footer></div>
<script type="module">
import { createRenderer } from '/js/modules/chat/renderer.js';
import { buildList } from '/js/modules/chat/render/list.js';
import { refreshAllMessageGroups } from '/js/modules/chat/render/grouping.js';
import { createLazyMedia } from '/js/modules/chat/lazyMedia.js';
import { loadTranslations } from '/js/modules/i18n/engine.js';
const container = document.getElementById('messages-container');
const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const lazy = createLazyMedia(container);
lazy.resume();
const renderer = createRenderer({ container, state: { roomName: 'group_1', groupId: '1' }, myId: 7, lazy, hooks: {}, isNearBottom: () => true });
const chatList = (messages) => buildList(messages, { build: (r, p) => renderer.build(r, false, p) }).fragment;
const plainList = (messages) => {
  const fragment = document.createDocumentFragment();
  for (const m of messages) {
    const div = document.createElement('div');
    div.className = 'message-bubble received';
    const p = document.createElement('p');
    p.className = 'message-text';
    p.textContent = m.content;
    div.append(p);
    fragment.append(div);
  }
  return fragment;
};
window.bench = {
  ready: loadTranslations('chat'),
  clear() { container.replaceChildren(); },
  async firstPaint(messages, plain) {
    container.replaceChildren();
    await frame();
    const t0 = performance.now();
    container.replaceChildren(plain ? plainList(messages) : chatList(messages));
    if (!plain) refreshAllMessageGroups(container);
    const t1 = performance.now();
    container.scrollTop = container.scrollHeight;
    const t2 = performance.now();
    await frame();
    window.lastSplit = { build: t1 - t0, layout: t2 - t1, paint: performance.now() - t2 };
    return performance.now() - t0;
  },
  async olderPages(messages, pageSize, plain) {
    container.replaceChildren();
    const pages = [];
    for (let end = messages.length; end > 0; end -= pageSize) pages.push(messages.slice(Math.max(0, end - pageSize), end));
    const build = plain ? plainList : chatList;
    container.replaceChildren(build(pages[0]));
    container.scrollTop = container.scrollHeight;
    await frame();
    const t0 = performance.now();
    for (const page of pages.slice(1)) {
      const before = container.scrollHeight;
      const top = container.scrollTop;
      container.prepend(build(page));
      container.scrollTop = top + (container.scrollHeight - before);
      if (!plain) refreshAllMessageGroups(container);
      await frame();
    }
    return { total: performance.now() - t0, pages: pages.length - 1 };
  },
};
</script></body></html>`;


const ms = (v) => `${v.toFixed(1)} ms`;

async function main() {
  const server = await servePages(BENCH_PAGE);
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
