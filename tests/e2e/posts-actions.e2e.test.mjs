// Post actions in Chromium against the real server, with three users: like, save and share
// survive a reload; votes on a multi-choice poll; a comment, a reply that mentions the author,
// the author's notification opening the highlighted reply; deleting the top comment takes its
// replies; the author deletes the post from its comments page and lands on the home page.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowserEnv, missingRequirement, waitForText } from './helpers/browser.mjs';
import { routeYouTube } from './posts-doubles.mjs';

const skip = missingRequirement();
let env;
let server;
const users = {};
let postId;

async function createPost(user, fields) {
  const form = new FormData();
  for (const [key, value] of Object.entries(fields)) form.append(key, typeof value === 'string' ? value : JSON.stringify(value));
  const res = await fetch(`${server.base}/api/posts/create`, { method: 'POST', headers: { Authorization: `Bearer ${user.token}` }, body: form });
  assert.equal(res.status, 200, await res.clone().text());
  const mine = await server.api(`/api/posts/user/${user.userId}`, { token: user.token });
  return mine.body.posts[0].post_id;
}

async function commentsPage(user, query = '') {
  const page = await env.newPage({ initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});` });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  await routeYouTube(page);
  await page.goto(env.url(`comments.html?postId=${postId}${query}`));
  await page.waitForSelector(`#post-${postId}`);
  await page.waitForFunction(() => !document.querySelector('#comments-list .comments-state:not(.comments-empty)'));
  return page;
}

async function closeAlert(page) {
  await page.waitForSelector('.app-alert:not([hidden])');
  const text = (await page.textContent('.app-alert:not([hidden]) .app-dialog-message')).trim();
  await page.click('.app-alert:not([hidden]) .app-dialog-ok');
  return text;
}

const card = (part) => `#post-${postId} ${part}`;

describe('post actions', { skip }, () => {
  before(async () => {
    env = await startBrowserEnv();
    server = env.server;
    for (const name of ['Ana', 'Bea', 'Ciro']) users[name] = await server.registerUser({ username: name });
    postId = await createPost(users.Ana, {
      content: 'Votad el destino #Viaje',
      poll: { question: '¿Dónde?', options: [{ text: 'Playa', hasImage: false }, { text: 'Monte', hasImage: false }, { text: 'Ciudad', hasImage: false }], allowMultiple: true, audience: 'everyone', expiresAt: null },
    });
  });
  after(() => env?.stop());

  test('like, save and share are kept after a reload', async () => {
    const page = await commentsPage(users.Ciro);
    await page.click(card('.post-like'));
    await waitForText(page, card('.post-like .post-count'), '1');
    await page.click(card('.post-save'));
    await page.waitForSelector(card('.post-save.is-on'));
    await page.click(card('.post-share'));
    assert.equal(await closeAlert(page), 'Enlace copiado al portapapeles');
    await waitForText(page, card('.post-share .post-count'), '1');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${server.base}/share?postId=${postId}`);
    await page.click(card('.post-share'));
    await closeAlert(page);
    await page.reload();
    await page.waitForSelector(card('.post-like.is-on'));
    assert.equal((await page.textContent(card('.post-like .post-count'))).trim(), '1');
    assert.ok(await page.$(card('.post-save.is-on')));
    assert.equal((await page.textContent(card('.post-share .post-count'))).trim(), '1', 'one share per user');
  });

  test('votes on a multi-choice poll: both voters see the results of both', async () => {
    const bea = await commentsPage(users.Bea);
    assert.equal(await bea.isDisabled(card('.poll-vote-btn')), true);
    await bea.click(card('.poll-choice >> nth=0'));
    await bea.click(card('.poll-choice >> nth=1'));
    await bea.click(card('.poll-vote-btn'));
    await bea.waitForSelector(card('.post-poll.shows-results'));
    const ciro = await commentsPage(users.Ciro);
    await ciro.click(card('.poll-choice >> nth=1'));
    await ciro.click(card('.poll-vote-btn'));
    await ciro.waitForSelector(card('.post-poll.shows-results'));
    assert.match(await ciro.textContent(card('.poll-footer')), /^2 votos · /);
    assert.deepEqual(await ciro.$$eval(card('.poll-bar'), (bars) => bars.map((b) => b.dataset.target)), ['50', '100', '0']);
    await env.screenshot(ciro, 'posts-e2e-poll-results');
  });

  test('a reply mentioning the author reaches the author, whose link opens the highlighted reply; the top comment takes its replies', async () => {
    const ciro = await commentsPage(users.Ciro);
    await ciro.click('#comment-input');
    await ciro.keyboard.type('Yo voto monte');
    await ciro.click('#comment-send');
    await ciro.waitForSelector('#comments-list > .comment');
    const top = await ciro.getAttribute('#comments-list > .comment', 'data-comment-id');

    const bea = await commentsPage(users.Bea);
    await bea.click(`#comment-${top} .comment-reply-btn`);
    await bea.click('#comment-input');
    await bea.keyboard.type('Y tú @An');
    await bea.waitForSelector('#mention-suggestions:not([hidden]) .mention-suggestion');
    await bea.dispatchEvent('#mention-suggestions .mention-suggestion >> nth=0', 'mousedown');
    await bea.keyboard.type('¿qué dices?');
    await bea.click('#comment-send');
    await bea.waitForSelector(`#comment-${top} .comment-replies .comment`);

    const notes = await server.api('/api/notifications', { token: users.Ana.token });
    // The author hears of the reply once (as a comment on the post or as a mention).
    const mention = notes.body.notifications.find((n) => ['new_comment', 'new_mention_comment'].includes(n.type) && n.content.includes('[M:'));
    assert.ok(mention, JSON.stringify(notes.body));
    assert.match(mention.content, /\[M:\d+:Ana\]/);
    const ana = await commentsPage(users.Ana, `&targetComment=${mention.comment_id}`);
    await ana.waitForSelector(`#comment-${mention.comment_id}.is-highlighted`);
    assert.equal(await ana.isVisible(`#comment-${mention.comment_id}`), true);
    assert.equal((await ana.textContent(`#comment-${mention.comment_id} .mention-chip`)).trim(), '@Ana');

    await ciro.reload();
    await ciro.waitForSelector(`#comment-${top}`);
    await ciro.click(`#comment-${top} .comment-text`, { button: 'right' });
    await ciro.click('.comment-menu-item.is-danger');
    await ciro.click('.comment-delete-dialog .btn-danger');
    await ciro.waitForSelector(`#comment-${top}`, { state: 'detached' });
    const left = await server.api(`/api/posts/${postId}/comments`, { token: users.Ciro.token });
    assert.deepEqual(left.body.comments, []);
  });

  test('the author deletes the post from its comments page and lands on the home page', async () => {
    const ana = await commentsPage(users.Ana);
    await ana.click(card('.post-options-btn'));
    await ana.click(card('[data-action="delete"]'));
    await ana.click('.app-confirm:not([hidden]) .app-dialog-confirm');
    assert.equal(await closeAlert(ana), 'Publicación eliminada. Serás redirigido a la página de inicio.');
    await ana.waitForURL(/home\.html$/);
    assert.equal((await server.api(`/api/posts/${postId}`, { token: users.Ana.token })).status, 404);
  });
});
