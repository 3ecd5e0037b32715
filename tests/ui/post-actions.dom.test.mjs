// Post cards in a DOM with the backend answered by a routed fetch double shaped as the server
// answers: like, save, share, delete, the options menu, polls, the report dialog, music and the
// list renderer.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, routedFetch, waitForDom } from './helpers/dom.mjs';
import { createFakeLocation } from './helpers/doubles.mjs';
import { usePostTexts, postRecord, pollRecord } from './post-support.mjs';

installDom({ url: 'http://zephyrnest.test/home.html' });
localStorage.setItem('authToken', 'tok');
const { renderPosts } = await import('../../shared/js/modules/components/postCard.js');
const { setPostEnv } = await import('../../shared/js/modules/components/postEnv.js');
const { activeMusicPostId, stopPostMusic } = await import('../../shared/js/modules/components/postMusic.js');
const { dict } = await import('../../shared/js/modules/i18n/engine.js');

const VIEWER = 7;
let calls;
let shares;
let loc;
const card = (id) => document.getElementById(`post-${id}`);
const part = (id, selector) => card(id).querySelector(selector);
const count = (id, selector) => part(id, `${selector} .post-count`).textContent;
const click = (node) => node.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true }));
const apiCalls = () => calls.map((c) => c.key);

/** The open alert's message; closes it (an action awaiting it then goes on). */
async function closeAlert() {
  await waitForDom(document.body, () => document.querySelector('.app-alert:not([hidden])'));
  const box = document.querySelector('.app-alert:not([hidden])');
  const text = box.querySelector('.app-dialog-message').textContent;
  click(box.querySelector('.app-dialog-ok'));
  return text;
}
async function answerConfirm(yes) {
  await waitForDom(document.body, () => document.querySelector('.app-confirm:not([hidden])'));
  click(document.querySelector(`.app-confirm ${yes ? '.app-dialog-confirm' : '.app-dialog-cancel'}`));
}
const settle = () => new Promise((r) => setTimeout(r, 0));
async function until(predicate) {
  for (let i = 0; i < 500 && !predicate(); i++) await settle();
  assert.ok(predicate(), 'condition never held');
}

async function show(posts, routes = {}) {
  // The page's dialogs are built once and stay in the body: only the feed is replaced.
  document.getElementById('feed')?.remove();
  document.body.prepend(Object.assign(document.createElement('main'), { id: 'feed' }));
  calls = routedFetch(routes);
  await renderPosts(posts, document.getElementById('feed'));
}

before(async () => {
  usePostTexts('es');
  const state = await import('../../shared/js/modules/state.js');
  calls = routedFetch({ 'GET /api/user/me': { success: true, data: { userId: VIEWER, username: 'Yo' } } });
  await state.fetchCurrentUser();
  dict.app_alert_accept = 'Aceptar';
});
beforeEach(() => {
  shares = [];
  loc = createFakeLocation('http://zephyrnest.test/home.html');
  setPostEnv({
    location: loc,
    isMobileShell: false,
    platform: { share: { share: async (o) => { shares.push(o); return shares.answer ?? { shared: true, method: 'clipboard' }; } } },
  });
});

describe('like and save follow the answer only', () => {
  test('counters given as text count; a like adds one, an unlike takes one, a failure changes nothing', async () => {
    await show([postRecord(1, { total_likes: '12' })], { 'POST /api/posts/react/1': { action: 'liked' } });
    assert.equal(count(1, '.post-like'), '12');
    const like = part(1, '.post-like');
    click(like);
    click(like);
    await until(() => count(1, '.post-like') === '13');
    assert.ok(like.classList.contains('is-on'));
    assert.deepEqual(apiCalls(), ['POST /api/posts/react/1'], 'a double click sends one request');

    calls = routedFetch({ 'POST /api/posts/react/1': { action: 'unliked' } });
    click(like);
    await until(() => count(1, '.post-like') === '12');
    assert.ok(!like.classList.contains('is-on'));

    calls = routedFetch({ 'POST /api/posts/react/1': new Error('Publicación no encontrada') });
    click(like);
    assert.equal(await closeAlert(), 'Error: Publicación no encontrada');
    await until(() => !like.disabled);
    assert.equal(count(1, '.post-like'), '12');
    assert.ok(!like.classList.contains('is-on'));
  });

  test('save turns on with "saved" and off otherwise; a failure keeps the icon silently', async () => {
    await show([postRecord(2, { is_saved_by_user: 'true' })], { 'POST /api/posts/save/2': { action: 'saved' } });
    const save = part(2, '.post-save');
    assert.ok(!save.classList.contains('is-on'), 'only the value true counts as saved');
    click(save);
    await until(() => save.classList.contains('is-on'));
    calls = routedFetch({ 'POST /api/posts/save/2': { action: 'unsaved' } });
    click(save);
    await until(() => !save.classList.contains('is-on') && !save.disabled);
    calls = routedFetch({ 'POST /api/posts/save/2': new Error('x') });
    click(save);
    await until(() => calls.length === 1 && !save.disabled);
    assert.ok(!save.classList.contains('is-on'));
    assert.equal(document.querySelector('.app-alert:not([hidden])'), null);
  });
});

describe('share', () => {
  test('shares the public link, tells the copy, and counts only what the backend counted', async () => {
    await show([postRecord(3, { content: 'Hola mundo', shares_count: 0 })], { 'POST /api/posts/share-increment/3': { success: true, incremented: true } });
    assert.equal(count(3, '.post-share'), '', 'no number for 0 shares');
    click(part(3, '.post-share'));
    assert.equal(await closeAlert(), 'Enlace copiado al portapapeles');
    await until(() => count(3, '.post-share') === '1');
    assert.deepEqual(shares[0], { title: 'Zephyrnest', text: '"Hola mundo..."', url: 'http://zephyrnest.test/app/share?postId=3', dialogTitle: 'Compartir publicación' });

    calls = routedFetch({ 'POST /api/posts/share-increment/3': { success: true, incremented: false } });
    click(part(3, '.post-share'));
    await closeAlert();
    await until(() => calls.length === 1);
    await settle();
    assert.equal(count(3, '.post-share'), '1');

    calls = routedFetch({});
    shares.answer = { shared: false };
    click(part(3, '.post-share'));
    await until(() => shares.length === 3);
    await settle();
    assert.deepEqual(calls, [], 'a cancelled share is not counted');
  });
});

describe('delete', () => {
  test('from another page only the card goes; from the post\'s own comments page the home page opens', async () => {
    await show([postRecord(4, { user_id: VIEWER }), postRecord(5, { user_id: VIEWER })], {});
    click(part(4, '.post-options-btn'));
    click(part(4, '[data-action="delete"]'));
    await answerConfirm(true);
    await waitForDom(document.body, () => !card(4));
    assert.ok(card(5));
    assert.deepEqual(apiCalls(), ['DELETE /api/posts/4']);
    assert.deepEqual(loc.visits, []);

    setPostEnv({ location: createFakeLocation('http://zephyrnest.test/comments.html?postId=5') });
    click(part(5, '[data-action="delete"]'));
    await answerConfirm(true);
    assert.equal(await closeAlert(), 'Publicación eliminada. Serás redirigido a la página de inicio.');
  });

  test('a cancelled confirmation sends nothing; a refused delete keeps the card and says why', async () => {
    await show([postRecord(6, { user_id: VIEWER })], { 'DELETE /api/posts/6': new Error('No autorizado') });
    click(part(6, '[data-action="delete"]'));
    await answerConfirm(false);
    await settle();
    assert.deepEqual(calls, []);
    click(part(6, '[data-action="delete"]'));
    await answerConfirm(true);
    assert.equal(await closeAlert(), 'Error al eliminar la publicación: No autorizado');
    assert.ok(card(6));
  });

  test('the redirect from the comments page goes to home.html', async () => {
    const here = createFakeLocation('http://zephyrnest.test/comments.html?postId=8');
    setPostEnv({ location: here });
    await show([postRecord(8, { user_id: VIEWER })], {});
    click(part(8, '[data-action="delete"]'));
    await answerConfirm(true);
    await closeAlert();
    await until(() => here.visits.length === 1);
    assert.deepEqual(here.visits, [{ how: 'assign', url: 'home.html' }]);
    assert.ok(card(8), 'the card stays until the page is left');
  });
});

describe('options menu', () => {
  test('the author may delete, others may report; the community admin may do both; one menu open at a time', async () => {
    await show([postRecord(10, { user_id: VIEWER }), postRecord(11, { user_id: 3 }), postRecord(12, { user_id: 3, viewer_is_community_admin: true })]);
    const items = (id) => [...part(id, '.post-menu').querySelectorAll('[data-action]')].map((b) => b.dataset.action);
    assert.deepEqual(items(10), ['delete']);
    assert.deepEqual(items(11), ['report']);
    assert.deepEqual(items(12), ['delete', 'report']);
    click(part(10, '.post-options-btn'));
    assert.equal(part(10, '.post-menu').hidden, false);
    click(part(11, '.post-options-btn'));
    assert.equal(part(10, '.post-menu').hidden, true);
    assert.equal(part(11, '.post-menu').hidden, false);
    click(document.body);
    assert.equal(part(11, '.post-menu').hidden, true);
  });
});

describe('poll', () => {
  test('single choice votes at once and the redraw comes from the answer', async () => {
    const answer = { success: true, totalVotes: 3, myVotes: [52], options: [{ option_id: 51, option_text: 'Uno', votes: 1 }, { option_id: 52, option_text: 'Dos', votes: 2 }] };
    await show([postRecord(20, { poll: pollRecord() })], { 'POST /api/posts/20/poll/vote': answer });
    assert.equal(part(20, '.poll-footer').textContent, 'Sé el primero en votar · Sin límite de tiempo');
    assert.equal(part(20, '.poll-vote-btn'), null, 'single choice has no vote button');
    click(part(20, '.poll-choice[data-option-id="52"]'));
    await until(() => part(20, '.post-poll.shows-results'));
    assert.deepEqual(calls[0], { key: 'POST /api/posts/20/poll/vote', body: { optionIds: [52] } });
    const rows = [...card(20).querySelectorAll('.poll-result')].map((r) => [r.querySelector('.poll-option-text').textContent, r.querySelector('.poll-bar').dataset.target, r.classList.contains('is-mine')]);
    assert.deepEqual(rows, [['Uno', '33', false], ['✓ Dos', '67', true]]);
    assert.equal(part(20, '.poll-question').textContent, '¿Cuál?');
    assert.equal(part(20, '.poll-footer').textContent, '3 votos · Sin límite de tiempo');
    await until(() => part(20, '.poll-percent').textContent === '33%');
  });

  test('multiple choice: "Votar" is enabled only while something is ticked, and sends the set', async () => {
    await show([postRecord(21, { poll: pollRecord({ allow_multiple: true }) })], { 'POST /api/posts/21/poll/vote': { success: true, totalVotes: 1, myVotes: [51, 52], options: [] } });
    const vote = () => part(21, '.poll-vote-btn');
    assert.equal(vote().disabled, true);
    click(part(21, '.poll-choice[data-option-id="51"]'));
    assert.equal(vote().disabled, false);
    click(part(21, '.poll-choice[data-option-id="51"]'));
    assert.equal(vote().disabled, true);
    click(part(21, '.poll-choice[data-option-id="51"]'));
    click(part(21, '.poll-choice[data-option-id="52"]'));
    assert.deepEqual(calls, [], 'ticking sends nothing');
    click(vote());
    await until(() => calls.length === 1);
    assert.deepEqual(calls[0].body, { optionIds: [51, 52] });
  });

  test('a refused vote keeps the card and says why; an expired poll shows results and no rows to vote', async () => {
    const past = new Date(Date.now() - 60_000).toISOString();
    await show([postRecord(22, { poll: pollRecord() }), postRecord(23, { poll: pollRecord({ expires_at: past }) })], { 'POST /api/posts/22/poll/vote': new Error('La encuesta ha finalizado') });
    click(part(22, '.poll-choice[data-option-id="51"]'));
    await waitForDom(document.body, () => document.querySelector('.app-toast.is-error'));
    assert.equal(document.querySelector('.app-toast.is-error').textContent, 'No se pudo registrar tu voto: La encuesta ha finalizado');
    assert.equal(card(22).querySelectorAll('.poll-choice').length, 2);
    assert.equal(card(23).querySelectorAll('.poll-choice').length, 0);
    assert.deepEqual([...card(23).querySelectorAll('.poll-percent')].map((p) => p.textContent), ['0%', '0%']);
    assert.match(part(23, '.poll-footer').textContent, /Encuesta finalizada$/);
  });
});

describe('report dialog', () => {
  test('reasons by code or name; a missing reason warns; the report names the post and its author', async () => {
    const rules = { success: true, rules: [{ id: 1, code: 'spam', name: 'SPAM' }, { id: 2, code: 'otra', name: 'Otra cosa' }] };
    await show([postRecord(30, { user_id: 3 })], { 'GET /api/moderation/rules/reportable': rules, 'POST /api/moderation/report': { success: true, message: 'ok' } });
    click(part(30, '[data-action="report"]'));
    await until(() => document.querySelectorAll('#report-reason option').length === 3);
    assert.deepEqual([...document.querySelectorAll('#report-reason option')].map((o) => o.textContent), ['Seleccionar...', 'Spam', 'Otra cosa']);
    click(document.querySelector('.report-send'));
    assert.equal(await closeAlert(), 'Por favor, selecciona un motivo.');
    document.getElementById('report-reason').value = '2';
    click(document.querySelector('.report-send'));
    assert.equal(await closeAlert(), 'Reporte enviado. Gracias por ayudarnos a mantener la comunidad segura.');
    assert.deepEqual(calls.at(-1), { key: 'POST /api/moderation/report', body: { targetUserId: 3, messageId: 30, ruleId: 2, additionalComment: null } });
    assert.equal(document.getElementById('report-modal').hidden, true);
    assert.equal(document.getElementById('report-reason').value, '');
  });
});

describe('list rendering', () => {
  test('the empty line, video over image, mention labels, and no card drawn twice when appending', async () => {
    await show([]);
    assert.equal(document.getElementById('feed').textContent, 'No hay publicaciones para mostrar.');
    const users = (n) => Array.from({ length: n }, (_, i) => ({ id: 40 + i, username: `u${i}`, profile_pic_url: null }));
    await show([
      postRecord(50, { video_id: 'dQw4w9WgXcQ', image_url: '/uploads/a.jpg', mentioned_users: users(1) }),
      postRecord(51, { mentioned_users: users(4), content: '<img src=x onerror=alert(1)>' }),
    ]);
    assert.ok(part(50, '.post-video'));
    assert.equal(part(50, '.post-image'), null);
    assert.equal(part(50, '.post-mentions-label').textContent, '@u0');
    assert.equal(part(51, '.post-mentions-label').textContent, '4 etiquetados');
    assert.equal(card(51).querySelectorAll('.post-mention-face').length, 3);
    assert.equal(part(51, '.post-text').textContent, '<img src=x onerror=alert(1)>');
    assert.equal(card(51).querySelector('.post-text img'), null);
    await renderPosts([postRecord(51), postRecord(52)], document.getElementById('feed'), [], true);
    assert.deepEqual([...document.querySelectorAll('.post-card')].map((c) => c.id), ['post-50', 'post-51', 'post-52']);
  });

  test('one post\'s music plays at a time; pressing the playing one stops it', async () => {
    const music = (id) => postRecord(id, { music_title: `Canción ${id}`, music_author: 'Autor', music_preview_url: `https://cdn.test/${id}.mp3` });
    await show([music(60), music(61), postRecord(62, { music_title: 'Sin vista previa' })]);
    click(part(60, '.post-music-btn'));
    assert.equal(activeMusicPostId(), '60');
    click(part(61, '.post-music-btn'));
    assert.equal(activeMusicPostId(), '61');
    assert.ok(!part(60, '.post-music').classList.contains('is-playing'));
    assert.ok(part(61, '.post-music').classList.contains('is-playing'));
    click(part(62, '.post-music-btn'));
    assert.equal(activeMusicPostId(), '61', 'a post without a preview does not play');
    click(part(61, '.post-music-btn'));
    assert.equal(activeMusicPostId(), null);
    stopPostMusic();
  });
});
