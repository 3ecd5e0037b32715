// Helpers of the posts tests: the composer's multipart publish request, and reading the server's
// database (for what no route shows: indexes, moderation cases).
import { makePng } from './fixtures/png.mjs';

export const png = () => makePng(4, 4);

/**
 * Publishes like the composer: fields in its order; `poll`, `music` objects and `tagged` ids are
 * sent as JSON text; files are [bytes, fileName]. Returns { status, body }.
 */
export async function publish(server, user, { content = '', communityId, tagged, poll, optionImages = [], music, medium, video = false, raw = {} } = {}) {
  const form = new FormData();
  form.append('content', content);
  if (communityId !== undefined) form.append('communityId', String(communityId));
  if (tagged) form.append('taggedUserIds', JSON.stringify(tagged.map(String)));
  if (poll) form.append('poll', typeof poll === 'string' ? poll : JSON.stringify(poll));
  for (const [bytes, name] of optionImages) form.append('pollOptionImages', new Blob([bytes]), name);
  if (music) form.append('music', JSON.stringify(music));
  if (medium) form.append('postImage', new Blob([medium[0]], { type: medium[2] ?? 'application/octet-stream' }), medium[1]);
  for (const [k, v] of Object.entries(raw)) form.append(k, v);
  const endpoint = video ? '/api/posts/create-video-post' : '/api/posts/create';
  const res = await fetch(server.base + endpoint, { method: 'POST', headers: { Authorization: `Bearer ${user.token}` }, body: form });
  const text = await res.text();
  let body = null;
  try { body = JSON.parse(text); } catch { /* not JSON */ }
  return { status: res.status, body, text };
}

export const pollOf = (options, extra = {}) => ({
  question: '¿Cuál?', options: options.map((text) => ({ text, hasImage: false })),
  allowMultiple: false, audience: 'everyone', expiresAt: null, ...extra,
});

/** Rows of a query on the server's database (SQLite or PostgreSQL), as objects. */
export function sql(server, query) {
  return server.sql(query);
}

export async function postOf(server, viewer, id) {
  return server.api(`/api/posts/${id}`, { token: viewer.token });
}
