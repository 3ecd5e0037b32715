// Posts in Chromium against the real server: the composer publishes a text with a hashtag, a
// tagged user and a poll, which the comments page then draws as a card; a muted author keeps
// what was written and reads until when; the music sheet says plainly that no catalogue is
// configured. YouTube is never reached (tests/e2e/posts-doubles.mjs answers it).
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { routeYouTube } from './posts-doubles.mjs';

const skip = missingRequirement();
let env;
let server;
const users = {};

async function composer(user) {
  const page = await env.newPage({ initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});` });
  await routeYouTube(page);
  await page.goto(env.url('create_post.html'));
  await page.waitForFunction(() => document.getElementById('dest-avatar')?.getAttribute('src'));
  return page;
}

describe('posts', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    server = env.server;
    for (const name of ['Ana', 'Bea', 'Ciro']) users[name] = await server.registerUser({ username: name });
  });
  after(() => env?.stop());

  test('the composer publishes text, tag and poll; the comments page draws them', async () => {
    const page = await composer(users.Ana);
    await page.fill('#post-text', 'Salimos de #Viaje <b>mañana</b>');
    await page.click('#tag-btn');
    await page.fill('#tag-search', 'Be');
    await page.click('#tag-list .sheet-row');
    await page.click('#tag-done');
    assert.equal((await page.textContent('#tagged-list')).trim(), '@Bea✕');
    await page.click('#poll-btn');
    await page.fill('#poll-question', '¿Playa o montaña?');
    await page.locator('.poll-row-text').nth(0).fill('Playa');
    await page.locator('.poll-row-text').nth(1).fill('Montaña');
    await page.selectOption('#poll-duration', 'none');
    await page.click('#poll-save');
    assert.equal(await page.isDisabled('#photo-btn'), true);
    await page.click('#publish-btn');
    await page.waitForURL(/home\.html$/);

    const mine = await server.api(`/api/posts/user/${users.Ana.userId}`, { token: users.Ana.token });
    assert.equal(mine.status, 200);
    const [post] = mine.body.posts;
    assert.equal(post.content, 'Salimos de #Viaje <b>mañana</b>');
    assert.deepEqual(post.mentioned_users.map((u) => u.username), ['Bea']);
    assert.equal(post.poll.question, '¿Playa o montaña?');
    assert.deepEqual(post.poll.options.map((o) => o.option_text), ['Playa', 'Montaña']);
    assert.equal(post.poll.expires_at ?? null, null);

    const view = await env.newPage({ initScript: `localStorage.setItem('authToken', ${JSON.stringify(users.Ciro.token)});` });
    await view.goto(env.url(`comments.html?postId=${post.post_id}`));
    await view.waitForSelector(`#post-${post.post_id} .post-poll`);
    assert.equal(await view.textContent(`#post-${post.post_id} .post-hashtag`), '#Viaje');
    assert.equal(await view.$(`#post-${post.post_id} .post-text b`), null, 'markup in a post is shown as text');
    assert.equal(await view.textContent(`#post-${post.post_id} .post-mentions-label`), '@Bea');
    assert.equal(await view.locator(`#post-${post.post_id} .poll-choice`).count(), 2);
    assert.deepEqual(await view.$$eval(`#post-${post.post_id} .post-menu [data-action]`, (items) => items.map((i) => i.dataset.action)), ['report']);
    await env.screenshot(view, 'posts-e2e-comments-card');
  });

  test('a muted author keeps the text and reads until when the mute lasts', async () => {
    const mute = await server.admin('mute', '--user', users.Ciro.email, '--hours', '2');
    const page = await composer(users.Ciro);
    await page.fill('#post-text', 'Esto no se pierde');
    await page.click('#publish-btn');
    const until = new Date(mute.mutedUntil).toLocaleString('es-ES');
    await waitForText(page, '#publish-status', `Estás silenciado hasta el ${until}.`);
    assert.equal(await page.inputValue('#post-text'), 'Esto no se pierde');
    assert.equal(await page.textContent('#publish-btn'), 'Publicar');
    assert.equal(await page.isDisabled('#publish-btn'), false);
  });

  test('without a music catalogue the sheet shows the server\'s explanation, not a loading line', async () => {
    const page = await composer(users.Bea);
    await page.click('#music-btn');
    await page.waitForFunction(() => !document.querySelector('#music-list .is-loading'));
    const line = (await page.textContent('#music-list')).trim();
    assert.notEqual(line, 'Cargando éxitos...');
    assert.ok(line.length > 0);
    await env.screenshot(page, 'posts-e2e-music-unconfigured');
  });
});
