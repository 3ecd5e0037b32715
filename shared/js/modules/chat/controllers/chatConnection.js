// The conversation page's own realtime connection: same server and path as the shared one; on
// every connect it authenticates and joins the conversation's room.
import { BACKEND_ORIGIN } from '../../config.js';
import { getConnectionType } from '../../socket.js';

const SOCKET_PATH = '/app/socket.io/';
const LIBRARY_URL = new URL('../../../../libs/socket.io/socket.io.esm.min.js', import.meta.url).href;

/** Opens the page's connection and keeps it in `state.socket`. */
export async function openChatConnection(state) {
  const token = localStorage.getItem('authToken');
  if (!token) throw new Error('No hay token de autenticación para la conexión del chat.');
  const mod = await import(LIBRARY_URL);
  const io = mod.io || mod.default;
  const socket = io(BACKEND_ORIGIN, { path: SOCKET_PATH, forceNew: true });
  socket.on('connect', () => {
    socket.emit('authenticate', localStorage.getItem('authToken') || token, getConnectionType());
    if (state.roomName) socket.emit('join_room', state.roomName);
  });
  state.socket = socket;
  return socket;
}

/** Replaces the room name and joins the new room when connected. */
export function setRoomName(state, name) {
  console.log('🏠 [SALA] Cambiando de', state.roomName, 'a', name);
  state.roomName = name;
  if (state.socket?.connected) state.socket.emit('join_room', name);
}
