// The local media store of chat files: browser database "ChatMediaDB" (version 2), object store
// "media", key = media id (the preview address for music), value = the file as a blob. Never pruned.

const DB_NAME = 'ChatMediaDB';
const DB_VERSION = 2;
const STORE = 'media';

let opening = null;

function openDb() {
  if (opening) return opening;
  opening = new Promise((resolve, reject) => {
    if (!globalThis.indexedDB) {
      reject(new Error('IndexedDB no disponible'));
      return;
    }
    const request = globalThis.indexedDB.open(DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error('ChatMediaDB bloqueada'));
  }).catch((err) => {
    opening = null;
    throw err;
  });
  return opening;
}

function run(mode, action) {
  return openDb().then(
    (db) =>
      new Promise((resolve, reject) => {
        const tx = db.transaction(STORE, mode);
        const request = action(tx.objectStore(STORE));
        tx.oncomplete = () => resolve(request.result);
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error);
      }),
  );
}

// Lookups asked for while a list is built (one per voice note and album item) share one read
// transaction instead of opening one each.
let lookups = null;

function lookUp(id) {
  if (!lookups) {
    const batch = [];
    lookups = batch;
    openDb().then(
      (db) => {
        lookups = null;
        const store = db.transaction(STORE, 'readonly').objectStore(STORE);
        for (const entry of batch) {
          const request = store.get(entry.id);
          request.onsuccess = () => entry.resolve(request.result ?? null);
          request.onerror = () => entry.resolve(null);
        }
      },
      () => {
        lookups = null;
        for (const entry of batch) entry.resolve(null);
      },
    ).catch(() => batch.forEach((entry) => entry.resolve(null)));
  }
  return new Promise((resolve) => lookups.push({ id, resolve }));
}

export const MediaCache = {
  /** Stores `blob` under `id`; ignored when either is missing. */
  async save(id, blob) {
    if (!id || !blob) return;
    try {
      await run('readwrite', (store) => store.put(blob, String(id)));
    } catch (err) {
      console.warn('[MediaCache] No se pudo guardar', id, err?.message || err);
    }
  },

  /** The blob stored under `id`, or null (also on any failure). */
  async get(id) {
    if (!id) return null;
    return lookUp(String(id));
  },
};

// One object address per media id for the life of the page, so that a file shown in several
// places (bubble, viewer, reply bar) is decoded once.
const objectUrls = new Map();

export function objectUrlFor(id, blob) {
  if (!blob) return null;
  const known = objectUrls.get(id);
  if (known && known.blob === blob) return known.url;
  if (known) URL.revokeObjectURL(known.url);
  const url = URL.createObjectURL(blob);
  objectUrls.set(id, { blob, url });
  return url;
}

/** The object address of a stored file, or null. */
export async function cachedMediaUrl(id) {
  const known = objectUrls.get(id);
  if (known) return known.url;
  const blob = await MediaCache.get(id);
  return blob ? objectUrlFor(id, blob) : null;
}
