// Notification entries and the bell panel, the alert and confirm dialogs, and the mission toast.
import { test, describe, before, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { installDom, importFresh, waitForDom, routedFetch } from './helpers/dom.mjs';
import { recordTimers } from './helpers/doubles.mjs';

installDom({ url: 'http://zephyrnest.test/home.html' });
const realFetch = globalThis.fetch;
// The engine instance the page modules share (not a fresh copy).
const engine = await import(new URL('../../shared/js/modules/i18n/engine.js', import.meta.url).href);


before(async () => {
  routedFetch({});
  await engine.loadTranslations('shell');
});
afterEach(() => { globalThis.fetch = realFetch; });

describe('notification entries', async () => {
  const { describeNotification, mergeIncoming } = await importFresh('js/modules/ui/notificationEntries.js');
  const cases = [
    [{ type: 'new_follower', sender_id: 5 }, 'ha comenzado a seguirte.', 'user_profile.html?id=5'],
    [{ type: 'new_post', post_id: 9, is_friend: true, content: 'hola' }, '(tu amigo) hizo una nueva publicación.', 'comments.html?postId=9&groupId=new_posts'],
    [{ type: 'new_post', post_id: 9, is_friend: false, content: '[VIDEO] x' }, 'publicó algo nuevo.', 'video_feed.html?postId=9&groupId=new_posts'],
    [{ type: 'new_comment', post_id: 1, comment_id: 2, content: 'muy   bueno\u00a0 [M:3:ana]' }, 'comentó tu post: muy bueno @ana', 'comments.html?postId=1&targetComment=2&groupId=comments'],
    [{ type: 'new_reply', post_id: 1, comment_id: 2, content: 'x'.repeat(40) }, `respondió a tu comentario: ${'x'.repeat(30)}...`, 'comments.html?postId=1&targetComment=2&groupId=comments'],
    [{ type: 'new_message', sender_id: 7, message_count: 1, content: 'hey' }, 'te envió un mensaje: hey', 'chat.html?userId=7&groupId=7'],
    [{ type: 'new_message', sender_id: 7, message_count: 1, content: '[AUDIO_V1:audio-9_P_0:12_P_2048]' }, 'te envió un mensaje: Mensaje de voz (0:12)', 'chat.html?userId=7&groupId=7'],
    [{ type: 'new_message', sender_id: 7, message_count: 1, content: '<b>hola</b><img src=x>' }, 'te envió un mensaje: <b>hola</b><img src=x>', 'chat.html?userId=7&groupId=7'],
    [{ type: 'new_message', sender_id: 7, message_count: 4, content: 'hey' }, 'te envió 4 mensajes.', 'chat.html?userId=7&groupId=7'],
    [{ type: 'new_mention_comment', post_id: 1, comment_id: 2, is_video_post: 0, content: 'mira' }, 'te mencionó en un video: mira', 'video_feed.html?postId=1&targetComment=2&groupId=comments'],
    [{ type: 'new_mention_comment', post_id: 1, comment_id: 2, is_video_post: null, content: 'mira' }, 'te mencionó en un comentario: mira', 'comments.html?postId=1&targetComment=2&groupId=comments'],
    [{ type: 'community_request', post_id: 12, content: 'Nueva solicitud en Los <b>Craft</b>' }, 'quiere unirse a tu comunidad:', 'community_requests.html?id=12', 'Los <b>Craft</b>'],
    [{ type: 'post_mention', post_id: 4, content: 'ana publicó y te etiquetó' }, 'publicó y te etiquetó en una publicación', 'comments.html?postId=4&groupId=post_4'],
    [{ type: 'post_mention', post_id: 4, content: 'x' }, 'te etiquetó en una publicación', 'comments.html?postId=4&groupId=post_4'],
  ];
  for (const [n, text, link, strong] of cases) {
    test(`${n.type}: ${text}`, () => {
      const entry = describeNotification(n);
      const snippet = document.createElement('span');
      snippet.innerHTML = entry.snippet ?? '';
      assert.equal(entry.text + snippet.textContent + (entry.after ?? ''), text);
      assert.equal(snippet.querySelector('b, img'), null, 'content is shown as text');
      assert.equal(entry.link, link);
      assert.equal(entry.strong, strong);
    });
  }

  test('live merge: newest first, one message entry per sender, no duplicate ids', () => {
    let list = [{ notification_id: 1, type: 'new_follower', sender_id: 7 }];
    for (const id of [2, 3, 4]) list = mergeIncoming(list, { notification_id: id, type: 'new_message', sender_id: 7 });
    list = mergeIncoming(list, { notification_id: 5, type: 'new_message', sender_id: 8 });
    list = mergeIncoming(list, { notification_id: 1, type: 'new_follower', sender_id: 7, is_read: true });
    assert.deepEqual(list.map((n) => n.notification_id), [1, 5, 4]);
  });
});

describe('bell and panel', () => {
  let timers;
  let notifications;
  const visits = [];
  const LIST = [
    { notification_id: 1, type: 'new_follower', sender_id: 5, sender_username: '<i>ana</i>', is_read: false },
    { notification_id: 2, type: 'new_message', sender_id: 7, sender_username: 'bo', content: 'hola', is_read: false },
    { notification_id: 3, type: 'new_message', sender_id: 7, sender_username: 'bo', content: 'otra', is_read: true },
  ];
  const socket = { listeners: {}, on(e, h) { this.listeners[e] = h; } };

  beforeEach(async () => {
    document.body.innerHTML = `<button id="notification-bell-btn"><span id="notification-badge" hidden></span></button>
      <div id="notification-panel"><ul id="notification-list"></ul></div><p id="outside">x</p>`;
    timers = recordTimers();
    visits.length = 0;
    notifications = await importFresh('js/modules/ui/notifications.js');
  });
  afterEach(() => timers.restore());

  const items = () => [...document.querySelectorAll('.notif-item')];
  const loaded = () => waitForDom(document.body, () => items().length > 0 || document.querySelector('.notif-empty:not(:empty)')?.textContent === 'No tienes notificaciones.');

  test('loads the list, escapes names, shows the badge while anything is unread', async () => {
    routedFetch({ 'GET /api/notifications': { notifications: LIST } });
    notifications.initNotifications(socket, { navigate: (u) => visits.push(u) });
    await loaded();
    assert.equal(items().length, 3);
    assert.equal(items()[0].querySelector('strong').textContent, '<i>ana</i>');
    assert.equal(document.querySelector('.notif-item i'), null);
    assert.equal(document.getElementById('notification-badge').hidden, false);
  });

  test('an empty list says so and hides the badge; a failure shows its message', async () => {
    routedFetch({ 'GET /api/notifications': { notifications: [] } });
    notifications.initNotifications(socket);
    await loaded();
    assert.equal(document.getElementById('notification-badge').hidden, true);
    document.body.innerHTML = '<button id="notification-bell-btn"></button><div id="notification-panel"><ul id="notification-list"></ul></div>';
    routedFetch({ 'GET /api/notifications': new Error('Sin permiso') });
    (await importFresh('js/modules/ui/notifications.js')).initNotifications(socket);
    await waitForDom(document.body, () => document.querySelector('.notif-error'));
    assert.equal(document.querySelector('.notif-error').textContent, 'Sin permiso');
  });

  test('kept open, the panel marks everything read once after 2.5 s; closed early it marks nothing', async () => {
    const calls = routedFetch({ 'GET /api/notifications': { notifications: LIST } });
    notifications.initNotifications(socket);
    await loaded();
    const bell = document.getElementById('notification-bell-btn');
    bell.click();
    bell.click(); // closed again before the list is back
    await new Promise((r) => setTimeout(r, 30));
    assert.equal(calls.filter((c) => c.key === 'POST /api/notifications/mark-read').length, 0);

    bell.click();
    await waitForDom(document.body, () => document.getElementById('notification-badge').hidden);
    assert.ok(timers.delays.includes(notifications.MARK_READ_DELAY_MS));
    assert.equal(calls.filter((c) => c.key === 'POST /api/notifications/mark-read').length, 1);
    assert.equal(document.querySelectorAll('.notif-dot').length, 0);
  });

  test('clicks: a follower entry stays without its dot; a message entry marks the sender read, is deleted, then opens', async () => {
    const calls = routedFetch({ 'GET /api/notifications': { notifications: LIST } });
    notifications.initNotifications(socket, { navigate: (u) => visits.push(u) });
    await loaded();
    items()[0].click();
    assert.equal(items().length, 3);
    assert.equal(items()[0].querySelector('.notif-dot'), null);
    assert.deepEqual(visits, ['user_profile.html?id=5']);
    items()[1].click();
    await waitForDom(document.body, () => items().length === 2);
    await new Promise((r) => setTimeout(r, 10));
    assert.deepEqual(visits, ['user_profile.html?id=5', 'chat.html?userId=7&groupId=7']);
    const sent = calls.filter((c) => c.key !== 'GET /api/notifications');
    assert.deepEqual(sent, [
      { key: 'POST /api/notifications/read-specific', body: { notificationId: 1 } },
      { key: 'POST /api/notifications/read-specific', body: { notificationId: null, senderId: 7, type: 'new_message' } },
      { key: 'DELETE /api/notifications/2', body: null },
    ]);
    assert.equal(document.getElementById('notification-badge').hidden, true);
  });

  test('a failed delete still opens the link at once', async () => {
    routedFetch({ 'GET /api/notifications': { notifications: LIST }, 'DELETE /api/notifications/2': new Error('x') });
    notifications.initNotifications(socket, { navigate: (u) => visits.push(u) });
    await loaded();
    items()[1].click();
    await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(visits, ['chat.html?userId=7&groupId=7']);
  });

  test('three live messages from one sender leave one entry; the badge lights up', async () => {
    routedFetch({ 'GET /api/notifications': { notifications: [] } });
    const panel = notifications.initNotifications(socket);
    await loaded();
    const bell = document.getElementById('notification-bell-btn');
    for (const id of [10, 11, 12]) socket.listeners.new_notification({ notification_id: id, type: 'new_message', sender_id: 9, content: `m${id}`, is_read: false });
    assert.equal(document.getElementById('notification-badge').hidden, false);
    assert.deepEqual(panel.list().map((n) => n.notification_id), [12]);
    routedFetch({ 'GET /api/notifications': { notifications: [] } });
    socket.listeners.new_notification({ notification_id: 13, type: 'new_message', sender_id: 9, content: 'ultimo', is_read: false });
    bell.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    document.getElementById('outside').dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
    assert.equal(document.getElementById('notification-panel').classList.contains('open'), false);
  });
});

describe('alert, confirm and mission toast', () => {
  let dialogs;
  before(async () => { dialogs = await importFresh('js/modules/ui/appDialogs.js'); routedFetch({}); });

  test('confirm: Confirmar → true, Cancelar → false, a click outside → false', async () => {
    const outcomes = [];
    for (const how of ['confirm', 'cancel', 'outside']) {
      const answer = dialogs.showAppConfirm('¿Seguro? <b>x</b>');
      await waitForDom(document.body, () => document.querySelector('.app-confirm:not([hidden])'));
      const backdrop = document.querySelector('.app-confirm');
      assert.equal(backdrop.querySelector('.app-dialog-message').textContent, '¿Seguro? <b>x</b>');
      assert.equal(backdrop.querySelector('b'), null);
      if (how === 'confirm') backdrop.querySelector('.app-dialog-confirm').click();
      if (how === 'cancel') backdrop.querySelector('.app-dialog-cancel').click();
      if (how === 'outside') backdrop.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true }));
      outcomes.push(await answer);
    }
    assert.deepEqual(outcomes, [true, false, false]);
    assert.equal(document.querySelectorAll('.app-confirm').length, 1, 'built once per page');
  });

  test('alert: icon by type, unknown types use the info icon, resolves when closed', async () => {
    const icons = [];
    for (const type of ['success', 'error', 'warning', 'info', 'other']) {
      const closed = dialogs.showAppAlert('Hecho', type);
      await waitForDom(document.body, () => document.querySelector('.app-alert:not([hidden])'));
      icons.push(document.querySelector('.app-alert .app-dialog-icon').textContent);
      document.querySelector('.app-dialog-ok').click();
      await closed;
    }
    assert.deepEqual(icons, ['✅', '❌', '⚠️', 'ℹ️', 'ℹ️']);
  });

  test('the mission listener exists once and shows title and reward', async () => {
    const { initMissionListener } = await importFresh('js/modules/ui/missionToast.js');
    const handlers = new Set();
    const socket = { on: (e, h) => handlers.add(h), off: (e, h) => handlers.delete(h) };
    initMissionListener(socket);
    initMissionListener(socket);
    assert.equal(handlers.size, 1);
    [...handlers][0]({ title: 'Envía un mensaje', reward: 50 });
    const toast = document.querySelector('.mission-toast');
    assert.equal(toast.querySelector('.mission-toast-line').textContent, 'Envía un mensaje (+50 🪙)');
    assert.equal(toast.querySelector('.mission-toast-title').textContent, '¡Misión Completada!');
  });
});
