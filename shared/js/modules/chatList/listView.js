// The rows of the list container: a page of entries is drawn by reusing the rows that already
// exist (same id), creating the missing ones and dropping the rest, without moving rows that are
// already in place and without losing the scroll position.
import { normalizeEntry, createRow, updateRow, rowId } from './rows.js';

/**
 * Creates the view over `container` (the element that holds the rows) and `scroller` (the element
 * that scrolls them; the container itself when absent).
 */
export function createListView(container, { myId, scroller = container } = {}) {
  const roleIds = new Map();

  function rememberRoles(entry) {
    if (entry.type === 'group') roleIds.set(entry.id, entry.roleIds);
  }

  function rowFor(entry) {
    const existing = container.ownerDocument.getElementById(rowId(entry.type, entry.id));
    if (existing && existing.parentElement === container) {
      updateRow(existing, entry, myId);
      return existing;
    }
    return createRow(entry, myId);
  }

  return {
    container,
    roleIdsOf: (groupId) => roleIds.get(String(groupId)) || [],

    /** Replaces the rows by `entries` in order, reusing rows with the same id. */
    replace(entries) {
      const top = scroller.scrollTop;
      const wanted = entries.map(normalizeEntry);
      const rows = wanted.map((entry) => {
        rememberRoles(entry);
        return rowFor(entry);
      });
      const keep = new Set(rows);
      for (const child of [...container.children]) if (!keep.has(child)) child.remove();
      rows.forEach((row, index) => {
        const at = container.children[index];
        if (at !== row) container.insertBefore(row, at || null);
      });
      // Writing the position forces a layout: only when there is one to keep.
      if (top !== 0) scroller.scrollTop = top;
      return rows;
    },

    /** Adds the rows of a further page at the end (an entry already shown is updated in place). */
    append(entries) {
      const fragment = container.ownerDocument.createDocumentFragment();
      for (const raw of entries) {
        const entry = normalizeEntry(raw);
        rememberRoles(entry);
        const row = rowFor(entry);
        if (row.parentElement !== container) fragment.append(row);
      }
      container.append(fragment);
    },

    find(type, id) {
      const row = container.ownerDocument.getElementById(rowId(type, id));
      return row && row.parentElement === container ? row : null;
    },

    moveToTop(row) {
      if (container.firstElementChild !== row) container.prepend(row);
    },

    count: () => container.children.length,
  };
}
