// Does the conversation look the same in two versions? Draws one mixed conversation (text, quotes,
// reactions, voice, photos, music, stickers, themes, group authors) with the interface of a git
// revision and with the working copy, each from its own origin, and compares screenshots of the list
// at its end, and, after nine older pages were added above, at its end and with given bubbles at
// the top of the view. Prints the differing pixels of each view and keeps the pictures in a
// temporary folder.
//
//   node bench/ui/chat/render.screens.mjs [--rev <revision>]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePages, launchChromium } from '../harness.mjs';
import { mixedMessages } from './fixtures.mjs';
import { RENDER_PAGE } from './renderPage.mjs';

const REV = process.argv.includes('--rev') ? process.argv[process.argv.indexOf('--rev') + 1] : 'HEAD';
const REPO = fileURLToPath(new URL('../../..', import.meta.url));
// The views after the older pages: the end, and bubbles (message ids) at the top of the list.
const VIEWS = ['end', 10990, 10950, 10901, 10700, 10404, 10100, 10003];

function exportRevision(rev) {
  const dir = mkdtempSync(join(tmpdir(), 'zn-screens-'));
  const archive = execFileSync('git', ['-C', REPO, 'archive', '--format=tar', rev, 'shared'], { maxBuffer: 1 << 30 });
  execFileSync('tar', ['-x', '-C', dir], { input: archive });
  return { root: join(dir, 'shared'), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** The messages with reactions on some of them (the list's badges as the page draws them). */
function conversation() {
  return mixedMessages(1000).map((m, i) => (i % 5 === 2
    ? { ...m, reactions: [{ emoji: '❤️', count: 1 + (i % 3), is_mine: i % 2 === 0 }, { emoji: '😂', count: 1, is_mine: false }] }
    : m));
}

// Pictures of one version: the list as first drawn, then after older pages, at several heights.
async function pictures(page, origin) {
  await page.goto(`${origin}/__bench.html`);
  await page.waitForFunction(() => window.bench);
  await page.evaluate(() => window.bench.ready);
  await page.evaluate(async () => {
    const { drawReactionBadges } = await import('/js/modules/chat/signals/reactionBadges.js');
    const list = document.getElementById('messages-container');
    // Badges as the page draws them when a bubble is built with reactions.
    new MutationObserver(() => {
      for (const bubble of list.querySelectorAll('.message-bubble:not([data-badged])')) {
        bubble.setAttribute('data-badged', '');
        const reactions = JSON.parse(bubble.dataset.raw).reactions;
        if (reactions?.length) drawReactionBadges(bubble, reactions, {});
      }
    }).observe(list, { childList: true });
  });
  const settle = () => page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(r)), 600)));
  // Each view is set twice: a list partly drawn settles its heights once the view has been there.
  const show = async (view) => {
    for (let i = 0; i < 2; i++) {
      await page.evaluate((v) => {
        const list = document.getElementById('messages-container');
        if (v === 'end') list.scrollTop = list.scrollHeight;
        else document.getElementById(`msg-${v}`).scrollIntoView({ block: 'start' });
      }, view);
      await settle();
    }
    return page.locator('.chat-main').screenshot();
  };
  const shots = [];
  const messages = conversation();
  await page.evaluate((m) => window.bench.firstPaint(m.slice(-100), false), messages);
  shots.push(['first page, end', await show('end')]);
  await page.evaluate((m) => window.bench.olderPages(m, 100, false), messages);
  for (const view of VIEWS) shots.push([`after older pages, ${view === 'end' ? 'end' : `msg-${view} on top`}`, await show(view)]);
  return shots;
}

/** Differing pixels of two PNG pictures, counted in the page. */
function differingPixels(page, a, b) {
  return page.evaluate(async ([x, y]) => {
    const load = async (data) => createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const [p, q] = await Promise.all([load(x), load(y)]);
    if (p.width !== q.width || p.height !== q.height) return -1;
    const read = (img) => {
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return ctx.getImageData(0, 0, img.width, img.height).data;
    };
    const [u, v] = [read(p), read(q)];
    let count = 0;
    for (let i = 0; i < u.length; i += 4) if (u[i] !== v[i] || u[i + 1] !== v[i + 1] || u[i + 2] !== v[i + 2]) count++;
    return count;
  }, [a.toString('base64'), b.toString('base64')]);
}

async function main() {
  const old = exportRevision(REV);
  const servers = [await servePages(RENDER_PAGE, old.root), await servePages(RENDER_PAGE)];
  const browser = await launchChromium();
  const out = mkdtempSync(join(tmpdir(), 'zn-chat-screens-'));
  try {
    const context = await browser.newContext({ viewport: { width: 1100, height: 760 }, locale: 'es-ES' });
    const page = await context.newPage();
    const [before, after] = [await pictures(page, servers[0].origin), await pictures(page, servers[1].origin)];
    console.log(`Conversation pictures, ${REV} against the working copy (pictures in ${out})`);
    for (let i = 0; i < before.length; i++) {
      writeFileSync(join(out, `${i}-before.png`), before[i][1]);
      writeFileSync(join(out, `${i}-after.png`), after[i][1]);
      const diff = await differingPixels(page, before[i][1], after[i][1]);
      console.log(`${before[i][0].padEnd(34)} ${diff < 0 ? 'sizes differ' : `${diff} differing pixels`}`);
    }
  } finally {
    await browser.close();
    for (const server of servers) server.close();
    old.remove();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
