// Screenshots of the post pages for review, in Debian's Chromium with the REST interface and
// YouTube answered locally: cards of every kind, a comment thread and the composer.
// Written to tests/e2e/artifacts/posts-*.png.
//
//   node bench/ui/posts/screens.mjs
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { servePages, launchChromium } from '../harness.mjs';
import { mixedPosts, CARDS_PAGE } from './fixtures.mjs';
import { routeYouTube, routeApi } from '../../../tests/e2e/posts-doubles.mjs';

const OUT = fileURLToPath(new URL('../../../tests/e2e/artifacts/', import.meta.url));
const ME = { userId: 7, username: 'Yo', profile_pic_url: null, role: 'user' };
const ago = (min) => new Date(Date.now() - min * 60_000).toISOString();

async function main() {
  await mkdir(OUT, { recursive: true });
  const server = await servePages(CARDS_PAGE);
  const { origin } = server;
  const browser = await launchChromium();
  const shot = async (page, name, options = {}) => {
    await page.screenshot({ path: `${OUT}posts-${name}.png`, ...options });
    console.log(`tests/e2e/artifacts/posts-${name}.png`);
  };
  try {
    const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, locale: 'es-ES' });
    await context.addInitScript(() => { localStorage.setItem('authToken', 'tok'); localStorage.setItem('app-lang', 'es'); });
    await routeYouTube(context);
    const posts = mixedPosts(6, origin);

    const cards = await context.newPage();
    await cards.goto(`${origin}/__bench.html`);
    await cards.evaluate(() => window.bench.ready);
    await cards.evaluate((p) => window.bench.show(p), posts);
    // Players are made near the view: pass by every card once.
    await cards.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await cards.waitForFunction(() => document.querySelectorAll('.plyr').length >= 2);
    await cards.evaluate(() => window.scrollTo(0, 0));
    await cards.waitForTimeout(500);
    await shot(cards, 'cards', { fullPage: true });

    const thread = [
      { comment_id: 1, parent_comment_id: null, user_id: 11, username: 'Bea', content: '¡Qué buena partida! [M:20:Ana]', created_at: ago(50) },
      { comment_id: 2, parent_comment_id: 1, user_id: 20, username: 'Ana', content: 'Gracias, repetimos mañana', created_at: ago(40) },
      { comment_id: 3, parent_comment_id: 2, user_id: 7, username: 'Yo', content: 'Me apunto\ncon dos líneas', created_at: ago(20) },
      { comment_id: 4, parent_comment_id: null, user_id: 12, username: 'Carlos', content: `${origin}/assets/images/mapa_tierra.png`, created_at: ago(5) },
      { comment_id: 5, parent_comment_id: null, user_id: 13, username: 'Dani', content: '<script>alert(1)</script> se ve tal cual', created_at: ago(1) },
    ];
    const comments = await context.newPage();
    await routeApi(comments, {
      'GET /api/user/me': { success: true, data: ME },
      'GET /api/posts/1': { success: true, post: posts[0] },
      'GET /api/posts/1/comments': { success: true, comments: thread },
    });
    await comments.goto(`${origin}/comments.html?postId=1&targetComment=3`);
    await comments.waitForFunction(() => document.querySelector('#comment-3')?.classList.contains('is-highlighted'));
    await comments.waitForTimeout(400);
    await shot(comments, 'thread');

    const composer = await context.newPage();
    await routeApi(composer, {
      'GET /api/user/me': { success: true, data: ME },
      'GET /api/user/my-communities': { success: true, communities: [{ id: 3, name: 'Viajeros', photo_url: null, member_count: 12 }] },
      'GET /api/user/search': { success: true, users: [{ id: 11, username: 'Bea' }, { id: 12, username: 'Carlos' }] },
      'GET /api/apps/music/trending': [503, { success: false, message: 'El catálogo de música no está configurado en este servidor.' }],
    });
    await composer.goto(`${origin}/create_post.html`);
    await composer.waitForFunction(() => document.getElementById('dest-avatar')?.getAttribute('src'));
    await composer.fill('#post-text', 'Mañana salimos de #Viaje con el grupo 🚐');
    await composer.click('#tag-btn');
    await composer.fill('#tag-search', 'b');
    await composer.click('#tag-list .sheet-row');
    await composer.click('#tag-done');
    await composer.click('#poll-btn');
    await composer.fill('#poll-question', '¿A dónde vamos?');
    const rows = composer.locator('.poll-row-text');
    await rows.nth(0).fill('Playa');
    await rows.nth(1).fill('Montaña');
    await composer.click('#poll-save');
    await shot(composer, 'composer');
    await composer.click('#music-btn');
    await composer.waitForSelector('#music-list .sheet-state.is-error', { timeout: 15_000 });
    await shot(composer, 'composer-music-unconfigured');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
