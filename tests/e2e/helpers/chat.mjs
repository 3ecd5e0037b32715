// Shared steps of the conversation end-to-end tests: users with friendships, sending like a
// conversation page does, and opening a signed-in conversation page once it is ready.
import assert from 'node:assert/strict';
import { befriend, directRoom, waitFor } from '../../server/features/chat-fixture.mjs';

export { directRoom as room };

/** Registers one user per name ("ana" → username "Ana") and makes each listed pair friends. */
export async function registerFriends(server, names, pairs) {
  const users = {};
  for (const name of names) users[name] = await server.registerUser({ username: name[0].toUpperCase() + name.slice(1) });
  for (const [a, b] of pairs) await befriend(server, users[a], users[b]);
  return users;
}

/**
 * Sends `content` to `roomName` from `user` (its socket, of kind `socketType`, is opened on first
 * use) and resolves with the record the server confirmed.
 */
export async function sendConfirmed(server, user, roomName, content, extra = {}, socketType = 'main_app') {
  user.socket ??= await server.connectSocket({ token: user.token, type: socketType });
  const message_id = `temp-${Date.now()}-${Math.random()}`;
  const confirmed = waitFor(user.socket, 'message_confirmed', (p) => p.tempId === message_id);
  const ack = await user.socket.emitWithAck('send_message', { message_id, content, roomName, created_at: new Date().toISOString(), ...extra });
  assert.equal(ack?.success, true, `send refused: ${JSON.stringify(ack)}`);
  return (await confirmed).realMessage;
}

/** Resolves once the conversation page has drawn `count` history loads and its connection is up. */
export function historyLoaded(page, count = 1) {
  return page.waitForFunction((n) => Number(document.getElementById('messages-container')?.dataset.loads || 0) >= n
    && window.chatController?.socket?.connected, count);
}

/** The conversation page of `user` on "chat.html?" + query, once its history is drawn. */
export async function openChat(env, user, query, { size } = {}) {
  const page = await env.newPage({ size, initScript: `localStorage.setItem('authToken', ${JSON.stringify(user.token)});` });
  await page.goto(env.url(`chat.html?${query}`));
  await historyLoaded(page);
  return page;
}

/** Disconnects the users' test sockets. */
export function disconnectAll(users) {
  for (const u of Object.values(users)) u.socket?.disconnect();
}
