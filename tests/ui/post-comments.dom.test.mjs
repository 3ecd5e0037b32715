// The comments page in a DOM against a routed fetch double: threads and their counts, media
// comments, replying to a reply, a failed send that keeps the text, mentions and pasting in the
// input, deleting a comment with its replies, the restricted post and the highlighted comment.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom, routedFetch, waitForDom, SHARED_DIR } from './helpers/dom.mjs';
import { installFakeLocation } from './helpers/doubles.mjs';
import { usePostTexts, postRecord } from './post-support.mjs';

const BODY = readFileSync(`${SHARED_DIR}comments.html`, 'utf8').match(/<body[^>]*>([\s\S]*)<\/body>/)[1];
installDom({ url: 'http://zephyrnest.test/comments.html?postId=1' });
localStorage.setItem('authToken', 'tok');
const { initCommentsPage } = await import('../../shared/js/modules/pages/comments.js');
const state = await import('../../shared/js/modules/state.js');

const ME = { userId: 7, username: 'Yo', profile_pic_url: null };
const $ = (id) => document.getElementById(id);
const click = (node) => node.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true }));
const comment = (id) => document.querySelector(`#comment-${id}`);
const toggle = (id) => comment(id).querySelector(':scope > .comment-replies-toggle');
async function until(predicate) {
  for (let i = 0; i < 2000 && !predicate(); i++) await new Promise((r) => setTimeout(r, 5));
  assert.ok(predicate(), 'condition never held');
}
const c = (id, parent, fields = {}) => ({ comment_id: id, parent_comment_id: parent, user_id: 3, username: `u${id}`, profile_pic_url: null, content: `texto ${id}`, created_at: new Date().toISOString(), ...fields });
const THREAD = [c(1, null), c(2, 1), c(3, 2), c(4, 3), c(5, null, { content: 'https://cdn.test/s.mp4' }), c(6, 99, { content: 'hola [M:9:Bea] <b>x</b>', user_id: ME.userId }), c(8, 5)];

let calls;
async function open(search, routes = {}) {
  document.body.innerHTML = BODY;
  const loc = installFakeLocation(`http://zephyrnest.test/comments.html${search}`);
  calls = routedFetch({
    'GET /api/posts/1': { success: true, post: postRecord(1, { user_id: 3 }) },
    'GET /api/posts/1/comments': { success: true, comments: THREAD },
    'GET /api/user/search': { success: true, users: [{ id: 7, username: 'Yo' }, { id: 9, username: 'Bea', profile_pic_url: null }] },
    ...routes,
  });
  const page = await initCommentsPage({ pickers: null });
  return { page, loc };
}

function typeInto(box, text) {
  const node = document.createTextNode(text);
  box.append(node);
  const range = document.createRange();
  range.setStart(node, text.length);
  range.collapse(true);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  box.dispatchEvent(new window.Event('input', { bubbles: true }));
}

before(async () => {
  usePostTexts('es');
  routedFetch({ 'GET /api/user/me': { success: true, data: ME } });
  await state.fetchCurrentUser();
});

describe('threads on the page', () => {
  test('counts of all descendants, indent to level 2, media and escaped inline markup', async () => {
    await open('?postId=1');
    assert.ok(document.querySelector('#post-1.post-card'));
    const top = [...$('comments-list').children].map((n) => n.id);
    assert.deepEqual(top, ['comment-1', 'comment-5', 'comment-6'], 'a reply to a missing parent is top-level');
    assert.equal(toggle(1).textContent, 'Ver 3 respuestas');
    assert.equal(toggle(6).hidden, true);
    assert.equal(comment(2).closest('.comment-replies').hidden, true, 'replies start hidden');
    click(toggle(1));
    assert.equal(toggle(1).textContent, 'Ocultar respuestas');
    assert.deepEqual([2, 3, 4].map((id) => comment(id).classList.contains('is-indented')), [true, true, false]);
    assert.ok(comment(5).querySelector('video.comment-sticker-video[loop]'));
    const text = comment(6).querySelector('.comment-text');
    assert.equal(text.querySelector('.mention-chip').textContent, '@Bea');
    assert.equal(text.querySelector('b'), null);
    assert.match(text.textContent, /<b>x<\/b>/);
  });

  test('replying to a reply puts the new comment first among its replies and opens them; the input empties', async () => {
    await open('?postId=1', { 'POST /api/posts/1/comment': { success: true, commentId: 100 } });
    click(comment(2).querySelector('.comment-reply-btn'));
    assert.equal($('reply-bar').hidden, false);
    assert.equal($('reply-name').textContent, '@u2');
    typeInto($('comment-input'), 'de acuerdo');
    click($('comment-send'));
    await until(() => comment(100));
    assert.deepEqual(calls.at(-1), { key: 'POST /api/posts/1/comment', body: { content: 'de acuerdo', parent_comment_id: 2 } });
    assert.equal(comment(100).parentElement, comment(2).querySelector(':scope > .comment-replies'));
    assert.equal(comment(2).querySelector(':scope > .comment-replies').firstElementChild, comment(100));
    assert.equal(comment(2).querySelector(':scope > .comment-replies').hidden, false);
    assert.equal(toggle(2).dataset.count, '3');
    assert.equal(toggle(1).dataset.count, '4');
    assert.equal($('comment-input').textContent, '');
    assert.equal($('reply-bar').hidden, true);
  });

  test('a refused comment keeps its text and says why', async () => {
    await open('?postId=1', { 'POST /api/posts/1/comment': new Error('Estás silenciado') });
    typeInto($('comment-input'), 'no se pierde');
    click($('comment-send'));
    await waitForDom(document.body, () => document.querySelector('.app-toast.is-error'));
    assert.equal(document.querySelector('.app-toast.is-error').textContent, 'No se pudo enviar el comentario: Estás silenciado');
    assert.equal($('comment-input').textContent, 'no se pierde');
    assert.equal($('comment-send').disabled, false);
  });

  test('deleting one\'s own comment takes its replies and lowers the counts above', async () => {
    const mine = THREAD.map((x) => (x.comment_id === 2 ? { ...x, user_id: ME.userId } : x));
    await open('?postId=1', { 'GET /api/posts/1/comments': { success: true, comments: mine }, 'DELETE /api/posts/comment/2': { success: true } });
    const deleteItem = [...document.querySelectorAll('.comment-menu-item')][1];
    const menuOn = (id) => comment(id).querySelector('.comment-main').dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 20, clientY: 20 }));
    menuOn(3);
    assert.equal(deleteItem.hidden, true, 'no delete on someone else\'s comment');
    menuOn(2);
    assert.equal(deleteItem.hidden, false);
    click(deleteItem);
    click(document.querySelector('.comment-delete-dialog .btn-danger'));
    await until(() => !comment(2));
    assert.equal(comment(3), null);
    assert.equal(toggle(1).hidden, true);
    assert.equal(calls.at(-1).key, 'DELETE /api/posts/comment/2');
  });
});

describe('input', () => {
  test('"@" alone lists users without the viewer; choosing one writes a mention that serialises with its id', async () => {
    const { page } = await open('?postId=1');
    typeInto($('comment-input'), 'hola @');
    await until(() => !$('mention-suggestions').hidden);
    assert.equal(calls.at(-1).key, 'GET /api/user/search');
    assert.deepEqual([...$('mention-suggestions').children].map((b) => b.textContent), ['Bea']);
    $('mention-suggestions').firstElementChild.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true, cancelable: true }));
    typeInto($('comment-input'), 'qué tal');
    assert.equal(page.input.serialize(), 'hola [M:9:Bea] qué tal');
  });

  test('pasting keeps plain text, turns emoji tags into inline emojis, and serialises back', async () => {
    const { page } = await open('?postId=1');
    typeInto($('comment-input'), 'a ');
    const paste = new window.Event('paste', { bubbles: true, cancelable: true });
    paste.clipboardData = { getData: (type) => (type === 'text/plain' ? '<i>b</i> [E:gato.png] c' : '') };
    $('comment-input').dispatchEvent(paste);
    assert.ok($('comment-input').querySelector('img.inline-emoji[data-file="gato.png"]'));
    assert.equal($('comment-input').querySelector('i'), null);
    assert.equal(page.input.serialize(), 'a <i>b</i> [E:gato.png] c');
  });
});

describe('page states', () => {
  test('a post the viewer may not see: the restricted state and no input bar', async () => {
    installFakeLocation('http://zephyrnest.test/comments.html?postId=1');
    // The routed double answers errors with 400; the page tells 403 apart, so answer 403 here.
    globalThis.fetch = async (url) => new Response(JSON.stringify({ message: 'Privada' }), { status: String(url).includes('/api/') ? 403 : 404 });
    document.body.innerHTML = BODY;
    await initCommentsPage({ pickers: null });
    assert.equal(document.querySelector('.post-restricted .empty-state-title').textContent, 'Publicación restringida');
    assert.equal($('comment-bar').hidden, true);
    assert.equal($('comments-list').children.length, 0);
  });

  test('no post id: the home page', async () => {
    const { loc } = await open('');
    assert.deepEqual(loc.visits, [{ how: 'assign', url: 'home.html' }]);
  });

  test('a deep target comment opens every container above it and flashes', async () => {
    await open('?postId=1&targetComment=4');
    await until(() => comment(4).classList.contains('is-highlighted'));
    for (const id of [1, 2, 3]) assert.equal(comment(id).querySelector(':scope > .comment-replies').hidden, false);
    assert.equal(toggle(1).textContent, 'Ocultar respuestas');
  });
});
