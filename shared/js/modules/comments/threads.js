// Comment threads built from the flat list: a comment whose parent is in the list goes under it,
// every other one (no parent, a missing parent, or a parent chain that loops) is top-level.
// Order is the list's order at every level.
import { getFullImageUrl, isHttpUrl } from '../utils.js';

/** [{comment, replies: [...]}] for the top level. */
export function buildThreads(comments) {
  const list = Array.isArray(comments) ? comments.filter((c) => c && c.comment_id !== undefined && c.comment_id !== null) : [];
  const nodes = new Map();
  for (const comment of list) if (!nodes.has(String(comment.comment_id))) nodes.set(String(comment.comment_id), { comment, replies: [] });
  const parentOf = (node) => {
    const id = node.comment.parent_comment_id;
    if (id === null || id === undefined || String(id) === String(node.comment.comment_id)) return null;
    return nodes.get(String(id)) || null;
  };
  // A parent chain that comes back to itself never reaches the top: such comments are top-level.
  const reachesTop = (node) => {
    const seen = new Set();
    for (let at = node; at; at = parentOf(at)) {
      if (seen.has(at)) return false;
      seen.add(at);
    }
    return true;
  };
  const roots = [];
  for (const node of nodes.values()) {
    const parent = parentOf(node);
    if (parent && reachesTop(node)) parent.replies.push(node);
    else roots.push(node);
  }
  return roots;
}

/** Every reply below `node`, at any depth. */
export function countDescendants(node) {
  return node.replies.reduce((sum, child) => sum + 1 + countDescendants(child), 0);
}

const VIDEO_END = /\.(mp4|webm)$/i;

/**
 * A comment that is one media address: {kind: "video" | "image", url}; null for text. A medium
 * begins with "http" or contains "/uploads/stickers", and has no space.
 */
export function mediaOf(content) {
  const text = String(content ?? '').trim();
  if (!text || /\s/.test(text)) return null;
  if (!text.startsWith('http') && !text.includes('/uploads/stickers')) return null;
  const url = text.startsWith('http') ? text : getFullImageUrl(text.startsWith('/') ? text : `/${text}`);
  if (!isHttpUrl(url)) return null;
  return { kind: VIDEO_END.test(new URL(url).pathname) ? 'video' : 'image', url };
}
