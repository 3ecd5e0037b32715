// Post card benchmark: renderPosts of 100 mixed cards (polls, music, mentions, images, YouTube
// and server videos) against 100 plain text nodes of the same texts, first render to layout and
// the next frame. The ratio is the figure. Runs in Debian's Chromium; YouTube is answered locally.
//
//   node bench/ui/posts/render.bench.mjs [--runs 7]
import { servePages, launchChromium, median, argNumber } from '../harness.mjs';
import { mixedPosts, CARDS_PAGE } from './fixtures.mjs';
import { routeYouTube } from '../../../tests/e2e/posts-doubles.mjs';

const RUNS = argNumber('runs', 7);
const COUNT = 100;

async function main() {
  const server = await servePages(CARDS_PAGE);
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await routeYouTube(context);
    const page = await context.newPage();
    await page.goto(`${server.origin}/__bench.html`);
    await page.evaluate(() => window.bench.ready);
    const posts = mixedPosts(COUNT, server.origin);
    // A first visit loads the player library and warms the code paths; it is left out.
    await page.evaluate((p) => window.bench.cards(p), posts);
    await page.evaluate((p) => window.bench.plain(p), posts);
    const cards = [];
    const plain = [];
    for (let i = 0; i < RUNS; i++) {
      cards.push(await page.evaluate((p) => window.bench.cards(p), posts));
      plain.push(await page.evaluate((p) => window.bench.plain(p), posts));
    }
    const c = median(cards);
    const p = median(plain);
    console.log(`renderPosts, ${COUNT} mixed cards: median ${c.toFixed(2)} ms over ${RUNS} runs`);
    console.log(`${COUNT} plain text nodes:          median ${p.toFixed(2)} ms`);
    console.log(`ratio cards / plain: ${(c / p).toFixed(1)}x`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
