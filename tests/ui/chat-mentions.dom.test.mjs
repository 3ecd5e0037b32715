// The mention selector of group conversations: matching members, roles and "Todos", and the chip
// that replaces "@" and the query, read back as a mention tag when the message is built.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useLanguage } from './chat-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat.html?groupId=9' });
const { mentionMatches, initMentionSelector } = await import('../../shared/js/modules/chat/mentionSelector.js');
const { serializeBoxWithMentions } = await import('../../shared/js/modules/chat/serializeInput.js');

const members = [{ id: 7, username: 'Yo' }, { id: 3, username: 'Ana' }, { id: 4, username: 'Mariana' }, { id: 5, username: 'Bea' }];
const roles = [{ id: 11, name: 'Mods', color: '#ff0000' }, { id: 12, name: 'Anfitriones', color: 'red;x' }];

before(() => useLanguage('es'));

describe('matches', () => {
  const cases = [
    ['', ['all:Todos', 'member:Ana', 'member:Mariana', 'member:Bea', 'role:Mods', 'role:Anfitriones']],
    ['to', ['all:Todos']],
    ['al', ['all:Todos']],
    ['an', ['member:Ana', 'member:Mariana', 'role:Anfitriones']],
    ['MOD', ['role:Mods']],
    ['yo', []],
    ['zz', []],
  ];
  for (const [query, expected] of cases) {
    test(`"@${query}"`, () => {
      assert.deepEqual(mentionMatches(query, { members, roles, myId: 7 }).map((e) => `${e.kind}:${e.name}`), expected);
    });
  }
});

test('typing "@an" opens the list and choosing puts a chip, a space and the cursor after it', async () => {
  document.body.innerHTML = '<div class="chat-footer"><div id="box" contenteditable="true"></div></div>';
  const box = document.getElementById('box');
  const realFetch = globalThis.fetch;
  globalThis.fetch = async (url) => new Response(JSON.stringify(String(url).includes('/roles') ? { success: true, roles } : { success: true, members }), { status: 200 });
  try {
    const selector = initMentionSelector({ state: { groupId: '9' }, myId: 7, input: { element: box } });
    await selector.ready;
    box.append('hola @an');
    const text = box.firstChild;
    const range = document.createRange();
    range.setStart(text, text.length);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    await selector.update();
    const options = [...document.querySelectorAll('.mention-option .mention-name')].map((n) => n.textContent);
    assert.deepEqual(options, ['Ana', 'Mariana', 'Anfitriones']);
    box.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    box.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    assert.equal(document.querySelector('.mention-popup').hidden, true);
    const chip = box.querySelector('.mention-chip');
    assert.deepEqual([chip.textContent, chip.dataset.userId, chip.contentEditable], ['@Mariana', '4', 'false']);
    assert.equal(chip.nextSibling.nodeValue, '\u00A0');
    const caret = window.getSelection().getRangeAt(0);
    caret.insertNode(document.createTextNode('ven'));
    assert.equal(serializeBoxWithMentions(box), 'hola [M:4:Mariana] ven');

    box.append(' @mo');
    const tail = box.lastChild;
    range.setStart(tail, tail.length);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    await selector.update();
    box.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Tab', bubbles: true }));
    assert.equal(serializeBoxWithMentions(box), 'hola [M:4:Mariana] ven [R:11:Mods:#ff0000]');
  } finally {
    globalThis.fetch = realFetch;
  }
});
