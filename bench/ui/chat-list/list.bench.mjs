// Chat list benchmark: 500 conversations with mixed previews. Prints the first render of the list,
// a refresh with the same answer (rows reused), and one live message applied to its row against
// redrawing the whole list for it (the ratio is the figure). Runs in Debian's Chromium.
//
//   node bench/ui/chat-list/list.bench.mjs [--runs 7]
import { servePages, launchChromium, median, argNumber } from '../harness.mjs';
import { mixedMessages } from '../chat/fixtures.mjs';

const RUNS = argNumber('runs', 7);
const COUNT = 500;

const BENCH_PAGE = `<!DOCTYPE html><html lang="es" data-theme="purple" data-mode="dark"><head><meta charset="utf-8">
<link rel="stylesheet" href="/css/global.css"><link rel="stylesheet" href="/css/components.css"><link rel="stylesheet" href="/css/chat_list.css">
</head><body class="chat-list-body"><main class="chat-list-page"><div class="chat-list-scroll" id="scroll"><nav class="chat-list" id="chat-list"></nav></div></main>
<script type="module">
import { createListView } from '/js/modules/chatList/listView.js';
import { attachRealtime } from '/js/modules/chatList/realtime.js';
import { loadTranslations } from '/js/modules/i18n/engine.js';
const list = document.getElementById('chat-list');
const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const view = createListView(list, { myId: 7, scroller: document.getElementById('scroll') });
const handlers = {};
attachRealtime({ on: (e, fn) => { handlers[e] = fn; } }, { view, reload: () => {}, myId: 7 });
const timed = async (fn) => { await frame(); const t0 = performance.now(); fn(); list.getBoundingClientRect(); await frame(); return performance.now() - t0; };
let seq = 1e6;
window.bench = {
  ready: loadTranslations('chat_list'),
  firstRender: (entries) => { list.replaceChildren(); return timed(() => view.replace(entries)); },
  buildOnly: (entries) => { list.replaceChildren(); const t0 = performance.now(); view.replace(entries); return performance.now() - t0; },
  refresh: (entries) => timed(() => view.replace(entries)),
  liveRow: (partner) => timed(() => handlers.receive_message({ message_id: ++seq, sender_id: partner, receiver_id: 7, roomName: [String(partner), '7'].sort().join('-'), content: 'nuevo mensaje ' + seq })),
  redrawAll: (entries) => timed(() => { list.replaceChildren(); view.replace(entries); }),
  rows: () => list.children.length,
};
</script></body></html>`;

/** `count` conversation entries, newest first: direct and group rows with the fixtures' contents. */
function conversations(count) {
  const messages = mixedMessages(count);
  return messages.reverse().map((m, i) => {
    const last = {
      last_message_id: m.message_id, last_message_content: m.content, last_message_at: m.created_at,
      last_message_sender_id: m.sender_id, unread_count: i % 5, has_mention: i % 11 === 0, is_muted: i % 13 === 0, is_active: i % 29 !== 0,
    };
    if (i % 3 === 0) {
      return { group_id: 1000 + i, group_name: `Grupo ${i}`, group_photo: '/uploads/groups/default-group.png', last_msg_username: m.username,
        group_readers: Array.from({ length: i % 7 }, (_, k) => ({ id: 50 + k, avatar: '' })), my_role_ids: [1], ...last };
    }
    return { user_id: 2000 + i, username: `Jugador ${i}`, profile_pic_url: '/uploads/default-avatar.png', equipped_frame: null, last_message_read: i % 2 === 0, ...last };
  });
}


const ms = (v) => `${v.toFixed(2)} ms`;

async function main() {
  const server = await servePages(BENCH_PAGE);
  const { origin } = server;
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext({ viewport: { width: 720, height: 900 }, locale: 'es-ES' })).newPage();
    await page.addInitScript((o) => { window.__ZN_BACKEND_ORIGIN__ = o; }, origin);
    await page.goto(`${origin}/__bench.html`);
    await page.waitForFunction(() => window.bench);
    await page.evaluate(() => window.bench.ready);
    const entries = conversations(COUNT);
    const partner = entries.find((e, i) => e.user_id && i > COUNT / 2 && e.is_active).user_id;
    const figures = { first: [], build: [], refresh: [], live: [], redraw: [] };
    for (let run = 0; run < RUNS; run += 1) {
      figures.first.push(await page.evaluate((e) => window.bench.firstRender(e), entries));
      figures.build.push(await page.evaluate((e) => window.bench.buildOnly(e), entries));
      figures.refresh.push(await page.evaluate((e) => window.bench.refresh(e), entries));
      figures.live.push(await page.evaluate((p) => window.bench.liveRow(p), partner));
      figures.redraw.push(await page.evaluate((e) => window.bench.redrawAll(e), entries));
    }
    const rows = await page.evaluate(() => window.bench.rows());
    const live = median(figures.live);
    const redraw = median(figures.redraw);
    console.log(`chat list, ${rows} conversations, median of ${RUNS} runs (each including one frame)`);
    console.log(`  first render:                 ${ms(median(figures.first))}`);
    console.log(`    of which building the rows: ${ms(median(figures.build))}`);
    console.log(`  refresh, same answer (reuse): ${ms(median(figures.refresh))}`);
    console.log(`  live message on one row:      ${ms(live)}`);
    console.log(`  whole list redrawn instead:   ${ms(redraw)}`);
    console.log(`  redraw / live update ratio:   ${(redraw / live).toFixed(1)}x`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
