// The rendering benchmark of two versions of the interface side by side: the working copy and the
// interface of a git revision (HEAD by default), each served from its own origin, opened
// alternately run after run, so that whatever else loads the machine weighs on both alike. Prints
// the ratios to plain text nodes of both (first paint of 1,000 messages, nine older pages of 100).
//
//   node bench/ui/chat/render.compare.mjs [--runs 7] [--rev <revision>]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePages, launchChromium, median, argNumber } from '../harness.mjs';
import { mixedMessages } from './fixtures.mjs';
import { RENDER_PAGE } from './renderPage.mjs';

const RUNS = argNumber('runs', 7);
const REV = process.argv.includes('--rev') ? process.argv[process.argv.indexOf('--rev') + 1] : 'HEAD';
const REPO = fileURLToPath(new URL('../../..', import.meta.url));

/** The interface files of `rev` in a temporary folder. */
function exportRevision(rev) {
  const dir = mkdtempSync(join(tmpdir(), 'zn-render-'));
  const archive = execFileSync('git', ['-C', REPO, 'archive', '--format=tar', rev, 'shared'], { maxBuffer: 1 << 30 });
  execFileSync('tar', ['-x', '-C', dir], { input: archive });
  return { root: join(dir, 'shared'), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

async function main() {
  const old = exportRevision(REV);
  const servers = { [REV]: await servePages(RENDER_PAGE, old.root), working: await servePages(RENDER_PAGE) };
  const browser = await launchChromium();
  const figures = {};
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'es-ES' });
    const page = await context.newPage();
    const open = async (origin) => {
      await page.goto(`${origin}/__bench.html`);
      await page.waitForFunction(() => window.bench);
      await page.evaluate(() => window.bench.ready);
    };
    const thousand = mixedMessages(1000);
    for (const { origin } of Object.values(servers)) {
      await open(origin);
      await page.evaluate((m) => window.bench.firstPaint(m, false), mixedMessages(100));
    }
    for (let run = 0; run < RUNS; run++) {
      for (const [name, { origin }] of Object.entries(servers)) {
        const f = (figures[name] ??= { plain: [], chat: [], plainPages: [], chatPages: [] });
        await open(origin);
        f.plain.push(await page.evaluate((m) => window.bench.firstPaint(m, true), thousand));
        f.chat.push(await page.evaluate((m) => window.bench.firstPaint(m, false), thousand));
        await open(origin);
        f.plainPages.push((await page.evaluate((m) => window.bench.olderPages(m, 100, true), thousand)).total);
        f.chatPages.push((await page.evaluate((m) => window.bench.olderPages(m, 100, false), thousand)).total);
      }
    }
  } finally {
    await browser.close();
    for (const server of Object.values(servers)) server.close();
    old.remove();
  }
  const ms = (v) => `${v.toFixed(0)} ms`.padStart(8);
  console.log(`Chat rendering, ${REV} against the working copy (median of ${RUNS} alternating runs)`);
  console.log('version      first paint 1,000: chat / plain = ratio     9 older pages: chat / plain = ratio');
  for (const [name, f] of Object.entries(figures)) {
    const [c, p, cp, pp] = [median(f.chat), median(f.plain), median(f.chatPages), median(f.plainPages)];
    console.log(`${name.padEnd(12)} ${ms(c)} / ${ms(p)} = ${(c / p).toFixed(2)}×            ${ms(cp)} / ${ms(pp)} = ${(cp / pp).toFixed(2)}×`);
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
