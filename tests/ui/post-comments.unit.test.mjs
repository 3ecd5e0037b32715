// Comment threads built from the flat list, and which contents are media.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';

installDom({ url: 'http://zephyrnest.test/comments.html?postId=1' });
const { buildThreads, countDescendants, mediaOf } = await import('../../shared/js/modules/comments/threads.js');

const c = (id, parent = null) => ({ comment_id: id, parent_comment_id: parent, user_id: 1, username: 'a', content: `c${id}` });
const shape = (nodes) => nodes.map((n) => (n.replies.length ? [n.comment.comment_id, shape(n.replies)] : n.comment.comment_id));

describe('threads', () => {
  const cases = [
    ['flat list keeps its order', [c(3), c(1), c(2)], [3, 1, 2]],
    ['replies under their parent, in list order at every level', [c(1), c(2, 1), c(3), c(4, 1), c(5, 2)], [[1, [[2, [5]], 4]], 3]],
    ['a reply whose parent is missing is top-level', [c(1), c(2, 99)], [1, 2]],
    ['a reply listed before its parent still goes under it', [c(2, 1), c(1)], [[1, [2]]]],
    ['a comment naming itself as parent is top-level', [c(1, 1)], [1]],
    ['a parent loop does not lose its comments', [c(1, 2), c(2, 1), c(3)], [1, 2, 3]],
    ['ids compared as text', [c(1), c('2', '1')], [[1, ['2']]]],
  ];
  for (const [name, list, expected] of cases) test(name, () => assert.deepEqual(shape(buildThreads(list)), expected));

  test('one reply at each of three levels counts 3 descendants', () => {
    const [root] = buildThreads([c(1), c(2, 1), c(3, 2), c(4, 3)]);
    assert.equal(countDescendants(root), 3);
  });
});

describe('media comments', () => {
  const cases = [
    ['https://cdn.test/a.mp4', { kind: 'video', url: 'https://cdn.test/a.mp4' }],
    ['https://cdn.test/a.WEBM', { kind: 'video', url: 'https://cdn.test/a.WEBM' }],
    ['https://media.test/gif/abc.gif', { kind: 'image', url: 'https://media.test/gif/abc.gif' }],
    ['/uploads/stickers/s1.webp', { kind: 'image', url: 'http://zephyrnest.test/app/uploads/stickers/s1.webp' }],
    ['/uploads/stickers/s1.mp4', { kind: 'video', url: 'http://zephyrnest.test/app/uploads/stickers/s1.mp4' }],
    ['https://cdn.test/a.mp4 genial', null],
    ['hola', null],
    ['/uploads/other/x.png', null],
    ['httpx', null],
  ];
  for (const [content, media] of cases) test(JSON.stringify(content), () => assert.deepEqual(mediaOf(content), media));
});
