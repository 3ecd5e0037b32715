// "ThemeMediaDB": the chat background media (image, GIF or video blobs) keyed by theme id.
const DB_NAME = 'ThemeMediaDB';
const STORE = 'backgrounds';
let opening = null;

function open() {
  if (!opening) {
    opening = new Promise((resolve, reject) => {
      const req = indexedDB.open(DB_NAME, 1);
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains(STORE)) req.result.createObjectStore(STORE);
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    opening.catch(() => { opening = null; });
  }
  return opening;
}

function run(mode, action) {
  return open().then((db) => new Promise((resolve, reject) => {
    const tx = db.transaction(STORE, mode);
    const req = action(tx.objectStore(STORE));
    tx.oncomplete = () => resolve(req.result);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  }));
}

export const ThemeMediaDB = {
  get: (id) => run('readonly', (store) => store.get(String(id))),
  put: (id, blob) => run('readwrite', (store) => store.put(blob, String(id))),
  delete: (id) => run('readwrite', (store) => store.delete(String(id))),
};

const MAP_KEY = 'theme-backgrounds-map';

/** The stored chat background settings of every theme id. */
export function readBackgroundsMap() {
  try {
    const map = JSON.parse(localStorage.getItem(MAP_KEY) || '{}');
    return map && typeof map === 'object' && !Array.isArray(map) ? map : {};
  } catch {
    return {};
  }
}

export function writeBackgroundsMap(map) {
  localStorage.setItem(MAP_KEY, JSON.stringify(map));
}
