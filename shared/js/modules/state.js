// The signed-in user's record, held for the lifetime of one page.
import { apiFetch } from './api.js';

let currentUser = null;

/** Loads the current user once per page; null without a session or when the backend does not confirm it. */
export async function fetchCurrentUser() {
  if (!localStorage.getItem('authToken')) {
    currentUser = null;
    return null;
  }
  if (currentUser) return currentUser;
  try {
    const res = await apiFetch('/api/user/me');
    if (res?.success && res.data) {
      currentUser = res.data;
      return currentUser;
    }
    return null;
  } catch (err) {
    console.error('Fallo al obtener el usuario actual.', err?.message || err);
    if (err?.status === 401 || err?.status === 403) {
      console.warn('Token inválido o expirado según el servidor. Cerrando sesión.');
      localStorage.removeItem('authToken');
      currentUser = null;
    }
    return null;
  }
}

export function getCurrentUser() {
  return currentUser;
}

export function getCurrentUserId() {
  return currentUser ? currentUser.userId : null;
}
