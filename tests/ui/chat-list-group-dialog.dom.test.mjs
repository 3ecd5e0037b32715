// The group dialog on the page's own markup: members with silhouettes and bot marks, the
// "Siguiente ({count})" button, no friends, the missing-name alert, the multipart request, a
// failure that alerts and restores the button, and success opening the new group.
import { test, describe, before, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { installDom, SHARED_DIR, waitForDom } from './helpers/dom.mjs';
import { useListLanguage } from './chat-list-support.mjs';

const page = readFileSync(`${SHARED_DIR}chat_list.html`, 'utf8');
installDom({ url: 'http://zephyrnest.test/chat_list.html', html: page });
const { createGroupDialog } = await import('../../shared/js/modules/chatList/groupDialog.js');

const MEMBERS = [
  { id: 3, username: 'Cai', profile_pic_url: '/uploads/avatars/default-avatar.png', is_bot_entity: false },
  { id: 8, username: 'Robo', profile_pic_url: '/uploads/avatars/r.png', is_bot_entity: true },
];

let requests;
let answers;
let opened;
let dialog;
const $ = (id) => document.getElementById(id);
const settle = () => new Promise((r) => setTimeout(r, 0));

before(() => useListLanguage('es'));
beforeEach(() => {
  // The alert dialog is built once per page: it stays across the fresh markup of each test.
  const alerts = [...document.querySelectorAll('.app-dialog')];
  document.body.innerHTML = new window.DOMParser().parseFromString(page, 'text/html').body.innerHTML;
  document.body.append(...alerts);
  requests = [];
  answers = { '/api/user/recruitable': { success: true, members: MEMBERS } };
  opened = [];
  const fetchJson = async (path, options) => {
    requests.push({ path, options });
    const answer = answers[path];
    if (answer instanceof Error) throw answer;
    return answer;
  };
  dialog = createGroupDialog({ openGroup: (id) => opened.push(id), fetchJson });
});

const alertText = () => document.querySelector('.app-dialog-message')?.textContent;
const closeAlert = () => document.querySelector('.app-dialog-ok').click();

describe('group dialog', () => {
  test('members with silhouettes and bot marks; the next button counts the selection', async () => {
    await dialog.open();
    assert.equal($('group-dialog').hidden, false);
    const names = [...document.querySelectorAll('.group-member-name')].map((n) => n.textContent);
    assert.deepEqual(names, ['Cai', '🤖 Robo']);
    assert.match(document.querySelector('.group-member-avatar').src, /^data:image\/svg/);
    assert.deepEqual([$('group-next').textContent, $('group-next').disabled], ['Siguiente (0)', true]);
    const checks = document.querySelectorAll('.group-member-check');
    for (const check of checks) {
      check.click();
    }
    assert.deepEqual([$('group-next').textContent, $('group-next').disabled], ['Siguiente (2)', false]);
    checks[0].click();
    assert.equal($('group-next').textContent, 'Siguiente (1)');
    $('group-next').click();
    assert.deepEqual([$('group-step-members').hidden, $('group-step-details').hidden], [true, false]);
  });

  test('no friends: the list says so', async () => {
    answers['/api/user/recruitable'] = { success: true, members: [] };
    await dialog.open();
    assert.equal($('group-members').textContent, 'Necesitas amigos para crear un grupo.');
  });

  test('an empty name alerts and sends nothing', async () => {
    await dialog.open();
    document.querySelector('.group-member-check').click();
    $('group-next').click();
    $('group-name').value = '   ';
    $('group-create').click();
    await waitForDom(document.body, () => alertText() === 'El grupo necesita un nombre');
    closeAlert();
    assert.equal(requests.filter((r) => r.path === '/api/chat/groups/create').length, 0);
  });

  test('a failure alerts and restores the button; then success opens the group', async () => {
    await dialog.open();
    document.querySelectorAll('.group-member-check').forEach((c) => c.click());
    $('group-next').click();
    $('group-name').value = ' Los Cracks ';
    $('group-description').value = 'desc';
    answers['/api/chat/groups/create'] = new Error('caída');
    $('group-create').click();
    assert.deepEqual([$('group-create').textContent, $('group-create').disabled], ['Creando...', true]);
    await waitForDom(document.body, () => alertText() === 'Error al crear el grupo');
    closeAlert();
    await settle();
    assert.deepEqual([$('group-create').textContent, $('group-create').disabled], ['Crear Grupo', false]);
    assert.deepEqual(opened, []);

    answers['/api/chat/groups/create'] = { success: true, groupId: 42 };
    $('group-create').click();
    await settle();
    const sent = requests.filter((r) => r.path === '/api/chat/groups/create').at(-1);
    assert.equal(sent.options.method, 'POST');
    const form = sent.options.body;
    assert.deepEqual([form.get('name'), form.get('description'), form.get('members'), form.get('groupPhoto')], ['Los Cracks', 'desc', '[3,8]', null]);
    assert.deepEqual(opened, [42]);
    assert.equal($('group-dialog').hidden, true);
  });

  test('Enter in the name field while the group is being created sends nothing more', async () => {
    await dialog.open();
    document.querySelector('.group-member-check').click();
    $('group-next').click();
    $('group-name').value = 'Uno';
    let answer;
    answers['/api/chat/groups/create'] = new Promise((resolve) => { answer = resolve; });
    const enter = () => $('group-name').dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    enter();
    enter();
    $('group-create').click();
    answer({ success: true, groupId: 9 });
    await settle();
    await settle();
    assert.equal(requests.filter((r) => r.path === '/api/chat/groups/create').length, 1);
    assert.deepEqual(opened, [9]);
  });
});
