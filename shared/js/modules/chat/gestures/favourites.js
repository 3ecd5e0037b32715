// Favourite stickers: the "Favoritos" collection of the local sticker library ("stickerCollections",
// collection name → list of sticker addresses). Stickers are matched by file name, so the same
// sticker served from another address or with another query counts as the same one.
export const COLLECTIONS_KEY = 'stickerCollections';
export const FAVOURITES = 'Favoritos';
export const RECENTS = 'Recientes';

/** The last path segment of a sticker address, without query or fragment. */
export function stickerFileName(url) {
  const path = String(url ?? '').split(/[?#]/)[0];
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The stored collections; anything unreadable counts as none. */
export function readCollections(storage = localStorage) {
  try {
    const value = JSON.parse(storage.getItem(COLLECTIONS_KEY) || '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

const listOf = (collections, name) => (Array.isArray(collections[name]) ? collections[name] : []);
const sameSticker = (a, b) => stickerFileName(a) !== '' && stickerFileName(a) === stickerFileName(b);

export function isFavourite(url, storage = localStorage) {
  return listOf(readCollections(storage), FAVOURITES).some((entry) => sameSticker(entry, url));
}

/**
 * Adds the sticker to the favourites (first place) or removes it when it is there.
 * Returns "add" or "remove" and tells the sticker picker through the window event "stickerAction".
 */
export function toggleFavourite(url, storage = localStorage, target = window) {
  const collections = readCollections(storage);
  const current = listOf(collections, FAVOURITES);
  const present = current.some((entry) => sameSticker(entry, url));
  const action = present ? 'remove' : 'add';
  collections[FAVOURITES] = present ? current.filter((entry) => !sameSticker(entry, url)) : [url, ...current];
  storage.setItem(COLLECTIONS_KEY, JSON.stringify(collections));
  target.dispatchEvent(new target.CustomEvent('stickerAction', { detail: { action, section: FAVOURITES, url } }));
  return action;
}

/** A sticker pack of a message read from an object or JSON text; null when unusable. */
export function parsePack(value) {
  let pack = value;
  if (typeof pack === 'string') {
    try {
      pack = JSON.parse(pack);
    } catch {
      return null;
    }
  }
  return pack && typeof pack === 'object' && !Array.isArray(pack) ? pack : null;
}

const hasStickers = (pack) => Array.isArray(pack?.stickers) && pack.stickers.length > 0;

/**
 * The collection a sticker bubble can open, or null: for one's own message the pack it carries
 * (with stickers) or one of one's own collections other than the recents that holds it; for
 * someone else's message only a public pack with stickers that the message carries.
 */
export function openableCollection(record, own, storage = localStorage) {
  const pack = parsePack(record?.sticker_pack);
  if (!own) return hasStickers(pack) && !pack.isPrivate ? pack : null;
  if (hasStickers(pack)) return pack;
  const collections = readCollections(storage);
  for (const [name, stickers] of Object.entries(collections)) {
    if (name === RECENTS || !Array.isArray(stickers)) continue;
    if (stickers.some((entry) => sameSticker(entry, record?.content))) return { name, stickers, isPrivate: true, isOwn: true };
  }
  return null;
}
