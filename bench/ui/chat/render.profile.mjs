// Where the conversation's rendering time goes: traces one first paint of 1,000 mixed messages and
// the nine older pages of 100 in Chromium, and prints the renderer main thread's self time by trace
// event (script, style, layout, paint, HTML parsing…), the forced layouts with the script that
// forced them, and the JavaScript functions with the most self time.
//
//   node bench/ui/chat/render.profile.mjs [--plain] [--js]
//
// Times are thread times (CPU), so other work on the machine inflates them less than wall times;
// --js adds the sampling profiler, which slows the script it samples.
import { servePages, launchChromium } from '../harness.mjs';
import { mixedMessages } from './fixtures.mjs';
import { RENDER_PAGE } from './renderPage.mjs';

const PLAIN = process.argv.includes('--plain');
const JS = process.argv.includes('--js');
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'disabled-by-default-devtools.timeline.stack'];

async function trace(cdp, action) {
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES }, transferMode: 'ReportEvents' });
  if (JS) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  await action();
  const profile = JS ? (await cdp.send('Profiler.stop')).profile : null;
  await cdp.send('Tracing.end');
  await done;
  return { events, profile };
}

/** Self time of each event name on the busiest thread (the renderer's main thread). */
function selfTimes(events) {
  const byThread = new Map();
  for (const e of events) if (e.ph === 'X' && e.dur) (byThread.get(`${e.pid}:${e.tid}`) || byThread.set(`${e.pid}:${e.tid}`, []).get(`${e.pid}:${e.tid}`)).push(e);
  const main = [...byThread.values()].sort((a, b) => b.reduce((s, e) => s + e.dur, 0) - a.reduce((s, e) => s + e.dur, 0))[0] || [];
  main.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const stack = [];
  for (const e of main) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    const parent = stack.at(-1);
    const cpu = e.tdur ?? e.dur;
    if (parent) self.set(parent.name, (self.get(parent.name) || 0) - cpu);
    self.set(e.name, (self.get(e.name) || 0) + cpu);
    stack.push(e);
  }
  const forced = main.filter((e) => (e.name === 'Layout' || e.name === 'UpdateLayoutTree') && e.args?.beginData?.stackTrace?.length);
  return { self, forced };
}

function jsSelf(profile) {
  const total = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const dt = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const key = `${n.callFrame.functionName || '(anonymous)'} ${n.callFrame.url.split('/').slice(-2).join('/')}:${n.callFrame.lineNumber + 1}`;
    total.set(key, (total.get(key) || 0) + (dt[i + 1] ?? 0));
  });
  return [...total].sort((a, b) => b[1] - a[1]);
}

function report(title, { events, profile }) {
  const { self, forced } = selfTimes(events);
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  console.log(`\n== ${title}: main thread ${(total / 1000).toFixed(1)} ms CPU; self time by event (ms)`);
  for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 14)) console.log(`${(us / 1000).toFixed(1).padStart(9)}  ${name}`);
  console.log(`forced layouts / style recalcs from script: ${forced.length}, ${(forced.reduce((s, e) => s + (e.tdur ?? e.dur), 0) / 1000).toFixed(1)} ms`);
  const where = new Map();
  for (const e of forced) {
    const top = e.args.beginData.stackTrace[0];
    const key = `${e.name} ← ${top.functionName || '(anonymous)'} ${top.url.split('/').slice(-2).join('/')}:${top.lineNumber + 1}`;
    where.set(key, (where.get(key) || 0) + (e.tdur ?? e.dur));
  }
  for (const [key, us] of [...where].sort((a, b) => b[1] - a[1]).slice(0, 6)) console.log(`${(us / 1000).toFixed(1).padStart(9)}  ${key}`);
  if (!profile) return;
  console.log('JavaScript self time (ms):');
  for (const [key, us] of jsSelf(profile).slice(0, 18)) console.log(`${(us / 1000).toFixed(1).padStart(9)}  ${key}`);
}

async function main() {
  const server = await servePages(RENDER_PAGE);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'es-ES' });
    const page = await context.newPage();
    await page.addInitScript((o) => { window.__ZN_BACKEND_ORIGIN__ = o; }, server.origin);
    const open = async () => {
      await page.goto(`${server.origin}/__bench.html`);
      await page.waitForFunction(() => window.bench);
      await page.evaluate(() => window.bench.ready);
    };
    const messages = mixedMessages(1000);
    const cdp = await context.newCDPSession(page);
    await open();
    report(`first paint, 1000 ${PLAIN ? 'plain nodes' : 'messages'}`, await trace(cdp, () => page.evaluate(([m, p]) => window.bench.firstPaint(m, p), [messages, PLAIN])));
    await open();
    report(`older pages, 9 × 100 ${PLAIN ? 'plain' : 'prepended'}`, await trace(cdp, () => page.evaluate(([m, p]) => window.bench.olderPages(m, 100, p), [messages, PLAIN])));
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
