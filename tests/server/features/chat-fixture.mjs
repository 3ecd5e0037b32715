// Shared steps of the chat feature tests: users with their sockets, friendships, sending, and
// waiting for (or proving the absence of) realtime events.
import { nextEvent } from '../helpers/server.mjs';

// Users registered through the real flow, each with `socket` (the page's connection) and
// `shared` (a second socket of the same user that joins no room, like the chat list frame).
export async function chatUsers(server, count) {
  const users = await Promise.all(Array.from({ length: count }, () => server.registerUser()));
  for (const u of users) {
    u.socket = await server.connectSocket({ token: u.token, type: 'embed-chat.html' });
    u.shared = await server.connectSocket({ token: u.token, type: 'main_app' });
    u.socket.seen = record(u.socket);
    u.shared.seen = record(u.shared);
  }
  return users;
}

// Direct room name: the two ids as text, sorted as text.
export const directRoom = (a, b) => [String(a.userId), String(b.userId)].sort().join('-');

export async function befriend(server, a, b) {
  for (const [x, y] of [[a, b], [b, a]]) {
    const res = await server.api(`/api/user/follow/${y.userId}`, { token: x.token, method: 'POST' });
    if (res.status !== 200) throw new Error(`follow: ${res.status} ${res.text}`);
  }
}

export function record(socket) {
  const seen = [];
  socket.onAny((event, ...args) => seen.push({ event, args }));
  return seen;
}

// Resolves with the payload of the next `event` on `socket` that satisfies `match`.
export function waitFor(socket, event, match = () => true) {
  return new Promise((resolve) => {
    const handler = (payload, ...rest) => {
      if (!match(payload, ...rest)) return;
      socket.off(event, handler);
      resolve(payload);
    };
    socket.on(event, handler);
  });
}

// Sends a text message like the conversation page does; resolves with the acknowledgement.
export function sendText(user, roomName, content, extra = {}) {
  return user.socket.emitWithAck('send_message', {
    message_id: `temp-${Date.now()}-${Math.random()}`, sender_id: user.userId, username: user.username,
    content, roomName, created_at: new Date().toISOString(), ...extra,
  });
}

// A round trip through the server on this socket: every event the server emitted to the socket
// before answering has arrived once this resolves (events of one socket keep their order).
export async function settle(...sockets) {
  await Promise.all(sockets.map((s) => s.emitWithAck('leave_room', '__settle__')));
}

export function eventsOf(socket, name) {
  return socket.seen.filter((e) => e.event === name).map((e) => e.args[0]);
}

export { nextEvent };

// Runs SQL on the server's database (for state no page can set up, such as a group's roles, or
// read, such as an invitation hash). Resolves with the rows as objects.
export function sql(server, query) {
  return server.sql(query);
}

// Creates a group through the multipart endpoint; resolves with the response.
export async function createGroup(server, creator, { name = 'Los Cracks', description = '', members = [], photo } = {}) {
  const form = new FormData();
  form.set('name', name);
  form.set('description', description);
  form.set('members', JSON.stringify(members.map((m) => m.userId ?? m)));
  if (photo) form.set('groupPhoto', new Blob([photo.bytes], { type: photo.type }), photo.name);
  const res = await fetch(`${server.base}/api/chat/groups/create`, { method: 'POST', headers: { Authorization: `Bearer ${creator.token}` }, body: form });
  return { status: res.status, body: await res.json() };
}
