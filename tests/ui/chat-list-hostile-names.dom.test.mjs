// Names people choose reach the chat list as text, never as markup: a group author, a reactor, a
// group and a direct partner whose names are HTML show those characters and add no element.
import { test, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

installDom({ url: 'http://zephyrnest.test/chat_list.html' });
const { createListView } = await import('../../shared/js/modules/chatList/listView.js');

const ME = 7;
const HOSTILE = '<img src=x onerror="window.hit=1"><b>Cai</b>';
const recent = new Date(Date.now() - 5 * 60_000).toISOString();
const group = (fields) => ({
  group_id: 4, group_name: 'G4', group_photo: '/uploads/groups/default-group.png', last_message_id: 504,
  last_message_content: 'buenas', last_message_at: recent, last_message_sender_id: 3, last_msg_username: 'Cai',
  unread_count: 0, has_mention: false, is_muted: false, is_active: true, group_readers: [], my_role_ids: [], ...fields,
});
const direct = (fields) => ({
  user_id: 5, username: 'U5', profile_pic_url: '/uploads/avatars/default-avatar.png', equipped_frame: null,
  last_message_id: 105, last_message_content: 'hola', last_message_at: recent, last_message_sender_id: 5,
  last_message_read: false, unread_count: 0, has_mention: false, is_muted: false, is_active: true, ...fields,
});

let view;
before(() => useListLanguage('es'));
beforeEach(() => {
  document.body.innerHTML = '<div id="scroll" style="height:100px;overflow:auto"><nav id="list"></nav></div>';
  view = createListView(document.getElementById('list'), { myId: ME, scroller: document.getElementById('scroll') });
  delete window.hit;
});

const cases = [
  ['group author', group({ last_msg_username: HOSTILE })],
  ['group name', group({ group_name: HOSTILE })],
  ['reactor in a group', group({ last_message_content: `[REACTION_V1]${JSON.stringify({ text: 'x', emoji: '❤️', reactor: HOSTILE })}` })],
  ['direct partner', direct({ username: HOSTILE })],
];
for (const [what, entry] of cases) {
  test(`a hostile ${what} shows as text`, () => {
    view.replace([entry]);
    const row = document.getElementById('list').firstElementChild;
    assert.equal(row.querySelectorAll('b').length, 0, 'no element from the name');
    assert.equal([...row.querySelectorAll('img')].filter((img) => img.getAttribute('src') === 'x').length, 0);
    assert.ok(row.textContent.includes('<b>Cai</b>'), `the name's characters are shown: ${row.textContent}`);
    assert.equal(window.hit, undefined);
  });
}
