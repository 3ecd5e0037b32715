// The authorisation matrix: who may call each REST route and realtime event, and what each caller
// gets. The test (authz-matrix.test.mjs) asks the server for its routes and events and fails on
// any that has no row here: a new route or event adds its row in the same change.
//
// Callers (ROLES): anonymous (no session), signedIn (an unrelated user), member (member of the
// owner's group, partner of the owner's direct chat), owner (owns every resource named), groupAdmin
// (administrator of the owner's group), moderator, admin, suspended (a member of the group, then
// suspended). Everything a row names (user, group, message, post, comment, notification, case)
// belongs to the owner, so every other caller tries someone else's.
//
// A row: method and path as the server lists them; `call(w, role)` gives the request (path with
// the parameters filled, and `body`, `form` or `query`), and may create a fresh resource first for
// calls that change or remove it; `expect` gives, per role, the status or [status, code] (code of
// the JSON error), or 'hidden' for a 200 answer with success false. Realtime rows give `payload`
// and, per role, true (acknowledged with success) or the refusal code.
import { chatUsers, befriend, createGroup, sql } from './chat-fixture.mjs';
import { publish } from './posts-fixture.mjs';

export const ROLES = ['anonymous', 'signedIn', 'member', 'owner', 'groupAdmin', 'moderator', 'admin', 'suspended'];
const SIGNED = ROLES.filter((r) => r !== 'anonymous');

// Expectations: `others` for every signed-in role not named; anonymous 401, suspended "BANNED".
function signed(others, named = {}) {
  const out = { anonymous: [401, 'NO_TOKEN'], suspended: [403, 'BANNED'] };
  for (const r of SIGNED) if (r !== 'suspended') out[r] = others;
  return { ...out, ...named };
}
// Routes the ban screen keeps: as signed(), but the suspended account gets through.
function evenSuspended(others, named = {}) {
  return signed(others, { suspended: others, ...named });
}
// Routes without a session.
function open(all, named = {}) {
  return Object.fromEntries(ROLES.map((r) => [r, named[r] ?? all]));
}
// The owner's group, seen by its members; strangers and staff who do not belong get `outsider`.
function groupOnly(inside, outsider, named = {}) {
  return signed(outsider, { member: inside, owner: inside, groupAdmin: inside, ...named });
}

/** Users, a group, messages, a post and what else the rows name; `fresh` makes one-off resources. */
export async function buildWorld(server) {
  const [owner, member, signedIn, groupAdmin, moderator, admin, suspended] = await chatUsers(server, 7);
  const users = { owner, member, signedIn, groupAdmin, moderator, admin, suspended };
  await server.admin('set-role', '--user', moderator.email, '--role', 'moderator');
  await server.admin('set-role', '--user', admin.email, '--role', 'admin');
  for (const u of [member, groupAdmin, suspended]) await befriend(server, owner, u);
  const groupMembers = [member, groupAdmin, suspended];

  const newGroup = async () => {
    const created = await createGroup(server, owner, { name: 'Matriz', members: groupMembers });
    const id = created.body.groupId;
    if (!id) throw new Error(`group: ${created.status} ${JSON.stringify(created.body)}`);
    await sql(server, `UPDATE chat_group_members SET is_admin = 1 WHERE group_id = ${id} AND user_id = ${groupAdmin.userId}`);
    return id;
  };
  const groupId = await newGroup();
  const groupRoom = `group_${groupId}`;
  const directRoom = [String(owner.userId), String(member.userId)].sort().join('-');
  const send = async (room, content) => (await owner.socket.emitWithAck('send_message', {
    message_id: `temp-${Math.random()}`, content, roomName: room,
  })).message.message_id;
  const groupMessage = await send(groupRoom, 'hola grupo');
  const newPost = async () => (await publish(server, owner, { content: 'una publicación' })).body.postId;
  const postId = await newPost();
  const newComment = async () => (await server.api(`/api/posts/${postId}/comment`, { token: owner.token, body: { content: 'un comentario' } })).body.commentId;
  const [{ invite_hash: inviteHash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${groupId}`);
  const [{ id: notificationId }] = await sql(server, `SELECT id FROM notifications WHERE recipient_id = ${owner.userId} ORDER BY id DESC LIMIT 1`);
  const rules = (await server.api('/api/moderation/rules/reportable', { token: owner.token })).body.rules;

  // Groups for the calls that join or leave one, made while the friendships they need hold (a row
  // may unfollow the owner).
  const spare = [];
  for (let i = 0; i < 2 * ROLES.length; i++) spare.push(await newGroup());
  const spareGroup = () => spare.pop();

  await server.admin('suspend', '--user', suspended.email, '--hours', '5', '--reason', 'matriz');
  return {
    users, groupId, groupRoom, directRoom, groupMessage, postId, inviteHash, notificationId, ruleId: rules[0].id,
    fresh: {
      group: spareGroup,
      post: newPost,
      comment: newComment,
      directMessage: () => send(directRoom, 'para borrar'),
      joinableGroup: async () => {
        const id = spareGroup();
        const [{ invite_hash: hash }] = await sql(server, `SELECT invite_hash FROM chat_groups WHERE id = ${id}`);
        return hash;
      },
    },
  };
}

const email = () => `m${Math.random().toString(36).slice(2, 10)}@example.com`;

export const ROUTES = [
  // ---- accounts ----
  { method: 'GET', path: '/app/api/user/me', expect: signed(200) },
  { method: 'POST', path: '/app/api/auth/login',
    call: (w, role) => ({ body: role === 'anonymous' ? { email: w.users.owner.email, password: 'Equivocada1!' } : { email: w.users[role].email, password: w.users[role].password } }),
    expect: open(200, { anonymous: [401, 'INVALID_CREDENTIALS'], suspended: [403, 'BANNED'] }) },
  { method: 'POST', path: '/app/api/auth/send-verification', call: () => ({ body: { email: email() } }), expect: open(200) },
  { method: 'POST', path: '/app/api/auth/register', call: () => ({ body: { email: email(), password: 'Secreto1!', username: 'Nuevo', acceptedTermsAt: new Date().toISOString() } }),
    expect: open([400, 'CODE_REQUIRED']) },
  { method: 'POST', path: '/app/api/auth/forgot-password', call: (w) => ({ body: { email: w.users.owner.email } }), expect: open(200) },
  { method: 'POST', path: '/app/api/auth/reset-password', call: (w) => ({ body: { email: w.users.owner.email, code: '000000', newPassword: 'Secreto2!' } }),
    expect: open([400, 'INVALID_CODE']) },
  { method: 'POST', path: '/app/api/auth/google', call: () => ({ body: { token: 'x' } }), expect: open([400, 'NOT_CONFIGURED']) },
  { method: 'GET', path: '/app/api/dev/routes', expect: open(200) },

  // ---- the ban screen ----
  { method: 'GET', path: '/app/api/moderation/my-restriction', expect: evenSuspended(200) },
  { method: 'GET', path: '/app/api/moderation/appeals/mine', expect: evenSuspended(200) },
  { method: 'POST', path: '/app/api/moderation/appeals', call: () => ({ body: { comment: 'Fue un error' } }),
    expect: evenSuspended([409, 'NOT_SUSPENDED'], { suspended: 200 }) },

  // ---- small features of the signed-in user ----
  { method: 'GET', path: '/app/api/badges/unseen', expect: signed(200) },
  { method: 'POST', path: '/app/api/badges/mark-seen', call: () => ({ body: { badgeIds: [] } }), expect: signed(200) },
  { method: 'POST', path: '/app/api/auth/check-in', expect: signed(200) },
  { method: 'GET', path: '/app/api/user/missions', expect: signed(200) },
  { method: 'GET', path: '/app/api/user/time-to-reset', expect: signed(200) },
  { method: 'GET', path: '/app/api/apps/history', expect: signed(200) },
  { method: 'POST', path: '/app/api/apps/auto-register', call: () => ({ body: { package: 'matrix.exe', name: 'Matrix' } }), expect: signed([400, 'MISSING_ICON']) },
  { method: 'GET', path: '/app/api/apps/:appId', call: () => ({ path: '/app/api/apps/matrix.exe' }), expect: signed(200) },
  { method: 'GET', path: '/app/api/notifications', expect: signed(200) },
  { method: 'POST', path: '/app/api/notifications/mark-read', expect: signed(200) },
  { method: 'POST', path: '/app/api/notifications/read-specific', call: (w) => ({ body: { notificationId: w.notificationId } }),
    expect: signed([404, 'NOTIFICATION_NOT_FOUND'], { owner: 200 }) },
  { method: 'DELETE', path: '/app/api/notifications/:notificationId', call: (w) => ({ path: `/app/api/notifications/${w.notificationId}` }),
    expect: signed([404, 'NOTIFICATION_NOT_FOUND'], { owner: 200 }) },

  // ---- people ----
  { method: 'POST', path: '/app/api/user/follow/:userId', call: (w) => ({ path: `/app/api/user/follow/${w.users.owner.userId}` }),
    expect: signed(200, { owner: [400, 'SELF_FOLLOW'] }) },
  { method: 'GET', path: '/app/api/user/friends', expect: signed(200) },
  { method: 'GET', path: '/app/api/user/profile/:userId', call: (w) => ({ path: `/app/api/user/profile/${w.users.owner.userId}` }), expect: signed(200) },
  { method: 'GET', path: '/app/api/user/recruitable', expect: signed(200) },
  { method: 'GET', path: '/app/api/user/search', call: () => ({ query: '?q=user' }), expect: signed(200) },
  { method: 'GET', path: '/app/api/user/my-communities', expect: signed(200) },

  // ---- groups ----
  { method: 'GET', path: '/app/api/chat/groups/info/:groupId', call: (w) => ({ path: `/app/api/chat/groups/info/${w.groupId}` }),
    expect: groupOnly(200, [404, 'GROUP_NOT_FOUND']) },
  { method: 'GET', path: '/app/api/chat/groups/reads/:groupId', call: (w) => ({ path: `/app/api/chat/groups/reads/${w.groupId}` }),
    expect: groupOnly(200, [403, 'NOT_MEMBER']) },
  { method: 'GET', path: '/app/api/chat/groups/:groupId/my-permissions', call: (w) => ({ path: `/app/api/chat/groups/${w.groupId}/my-permissions` }),
    expect: signed(200) },
  { method: 'GET', path: '/app/api/chat/groups/:groupId/member-identity', call: (w) => ({ path: `/app/api/chat/groups/${w.groupId}/member-identity` }),
    expect: groupOnly(200, [403, 'NOT_MEMBER']) },
  { method: 'POST', path: '/app/api/chat/groups/join-by-hash', call: async (w) => ({ body: { hash: await w.fresh.joinableGroup() } }), expect: signed(200) },
  { method: 'POST', path: '/app/api/chat/groups/create', call: () => ({ form: { name: 'Nuevo grupo', description: '', members: '[]' } }), expect: signed(200) },
  { method: 'DELETE', path: '/app/api/chat/group/:groupId',
    call: async (w) => ({ path: `/app/api/chat/group/${await w.fresh.group()}`, query: '?deleteForEveryone=false&leaveGroup=true' }),
    expect: groupOnly(200, [403, 'NOT_MEMBER'], { owner: [400, 'SUCCESSOR_REQUIRED'] }) },

  // ---- chat ----
  { method: 'GET', path: '/app/api/chat/history/:partnerId', call: (w) => ({ path: `/app/api/chat/history/${w.users.owner.userId}` }),
    expect: signed(200, { owner: [400, 'SELF_CONVERSATION'] }) },
  { method: 'GET', path: '/app/api/chat/history/group/:groupId', call: (w) => ({ path: `/app/api/chat/history/group/${w.groupId}` }),
    expect: groupOnly(200, [403, 'NOT_PARTICIPANT']) },
  { method: 'DELETE', path: '/app/api/chat/messages/:messageId', call: async (w) => ({ path: `/app/api/chat/messages/${await w.fresh.directMessage()}` }),
    expect: signed([404, 'MESSAGE_NOT_FOUND'], { owner: 200, member: [403, 'NOT_AUTHOR'] }) },
  { method: 'DELETE', path: '/app/api/chat/private/:userId', call: (w) => ({ path: `/app/api/chat/private/${w.users.owner.userId}` }),
    expect: signed(200, { owner: [400, 'SELF_CONVERSATION'] }) },
  { method: 'GET', path: '/app/api/chat/media/private/:userId', call: (w) => ({ path: `/app/api/chat/media/private/${w.users.owner.userId}` }),
    expect: signed(200, { owner: [400, 'SELF_CONVERSATION'] }) },
  { method: 'POST', path: '/app/api/chat/messages/:messageId/react', call: (w) => ({ path: `/app/api/chat/messages/${w.groupMessage}/react`, body: { emoji: '👍' } }),
    expect: groupOnly(200, [404, 'MESSAGE_NOT_FOUND']) },
  { method: 'GET', path: '/app/api/chat/messages/:messageId/reactions', call: (w) => ({ path: `/app/api/chat/messages/${w.groupMessage}/reactions` }),
    expect: groupOnly(200, [404, 'MESSAGE_NOT_FOUND']) },
  { method: 'GET', path: '/app/api/chat/messages/:messageId/reactions/details', call: (w) => ({ path: `/app/api/chat/messages/${w.groupMessage}/reactions/details` }),
    expect: groupOnly(200, [404, 'MESSAGE_NOT_FOUND']) },
  { method: 'GET', path: '/app/api/chat/messages/:messageId/context', call: (w) => ({ path: `/app/api/chat/messages/${w.groupMessage}/context` }),
    expect: groupOnly(200, 'hidden') },
  { method: 'GET', path: '/app/api/chat/conversations', expect: signed(200) },
  { method: 'GET', path: '/app/api/chat/search', call: () => ({ query: '?q=hola' }), expect: signed(200) },
  { method: 'GET', path: '/app/api/chat/mute-check', call: (w) => ({ query: `?targetId=${w.groupId}&type=group` }),
    expect: groupOnly(200, [404, 'NOT_FOUND']) },
  { method: 'POST', path: '/app/api/chat/mute', call: (w) => ({ body: { targetId: w.groupId, type: 'group', duration: '8h' } }),
    expect: groupOnly(200, [404, 'NOT_FOUND']) },
  { method: 'DELETE', path: '/app/api/chat/unmute', call: (w) => ({ query: `?targetId=${w.groupId}&type=group` }),
    expect: groupOnly(200, [404, 'NOT_FOUND']) },
  { method: 'GET', path: '/app/uploads/chat_temp/:file', call: () => ({ path: '/app/uploads/chat_temp/media-none.jpg' }),
    expect: signed([404, 'MEDIA_NOT_FOUND']) },

  // ---- posts ----
  { method: 'GET', path: '/app/api/posts/:postId', call: (w) => ({ path: `/app/api/posts/${w.postId}` }), expect: signed(200) },
  { method: 'GET', path: '/app/api/posts/user/:userId', call: (w) => ({ path: `/app/api/posts/user/${w.users.owner.userId}` }), expect: signed(200) },
  { method: 'GET', path: '/app/api/posts/saved', expect: signed(200) },
  { method: 'POST', path: '/app/api/posts/create', call: () => ({ form: { content: 'desde la matriz' } }), expect: signed(200) },
  { method: 'POST', path: '/app/api/posts/create-video-post', call: () => ({ form: { content: 'sin vídeo' } }), expect: signed([400, 'VIDEO_REQUIRED']) },
  { method: 'POST', path: '/app/api/posts/react/:postId', call: (w) => ({ path: `/app/api/posts/react/${w.postId}`, body: { reaction: 'like' } }), expect: signed(200) },
  { method: 'POST', path: '/app/api/posts/save/:postId', call: (w) => ({ path: `/app/api/posts/save/${w.postId}` }), expect: signed(200) },
  { method: 'POST', path: '/app/api/posts/share-increment/:postId', call: (w) => ({ path: `/app/api/posts/share-increment/${w.postId}` }), expect: signed(200) },
  { method: 'DELETE', path: '/app/api/posts/:postId', call: async (w) => ({ path: `/app/api/posts/${await w.fresh.post()}` }),
    expect: signed([403, 'NOT_AUTHOR'], { owner: 200 }) },
  { method: 'POST', path: '/app/api/posts/:postId/poll/vote', call: (w) => ({ path: `/app/api/posts/${w.postId}/poll/vote`, body: { optionIds: [1] } }),
    expect: signed([404, 'POLL_NOT_FOUND']) },
  { method: 'GET', path: '/app/api/posts/:postId/comments', call: (w) => ({ path: `/app/api/posts/${w.postId}/comments` }), expect: signed(200) },
  { method: 'POST', path: '/app/api/posts/:postId/comment', call: (w) => ({ path: `/app/api/posts/${w.postId}/comment`, body: { content: 'opino' } }), expect: signed(200) },
  { method: 'DELETE', path: '/app/api/posts/comment/:commentId', call: async (w) => ({ path: `/app/api/posts/comment/${await w.fresh.comment()}` }),
    expect: signed([403, 'NOT_AUTHOR'], { owner: 200 }) },
  { method: 'GET', path: '/app/api/moderation/rules/reportable', expect: signed(200) },
  { method: 'POST', path: '/app/api/moderation/report',
    call: async (w) => ({ body: { targetUserId: w.users.owner.userId, messageId: await w.fresh.post(), ruleId: w.ruleId, additionalComment: null } }),
    expect: signed(200, { owner: [400, 'SELF_REPORT'] }) },
  { method: 'GET', path: '/app/share', call: (w) => ({ query: `?postId=${w.postId}` }), expect: open(200) },
  { method: 'GET', path: '/app/invite', expect: open(200) },
];

// Realtime: every event the server handles, sent from each caller's own socket.
const everyone = (value, named = {}) => ({ anonymous: 'NOT_AUTHENTICATED', suspended: 'BANNED', ...Object.fromEntries(SIGNED.filter((r) => r !== 'suspended').map((r) => [r, value])), ...named });
const groupEvent = (outsider) => everyone(outsider, { member: true, owner: true, groupAdmin: true });

export const EVENTS = [
  { event: 'authenticate', payload: (w, role) => (role === 'anonymous' ? 'not-a-token' : w.users[role].token),
    expect: everyone(true, { anonymous: 'INVALID_TOKEN', suspended: true }) },
  { event: 'update_current_app', payload: () => ({ package: 'matrix.exe', name: 'Matrix', icon: null }), expect: everyone(true) },
  { event: 'send_message', payload: (w) => ({ message_id: `temp-${Math.random()}`, content: 'hola', roomName: w.groupRoom }),
    expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'join_room', payload: (w) => w.groupRoom, expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'leave_room', payload: (w) => w.groupRoom, expect: everyone(true) },
  { event: 'send_media_relay',
    payload: (w) => ({ tempId: 'temp-m', roomName: w.groupRoom, items: [{ mediaId: `media-${Math.random().toString(36).slice(2)}`, type: 'IMAGE', lqPreview: '', file: Buffer.from('jpeg') }] }),
    expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'request_media_relay', payload: (w) => ({ mediaId: 'media-none', roomName: w.groupRoom }), expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'mark_message_read', payload: (w) => ({ messageId: w.groupMessage, roomName: w.groupRoom }), expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'typing_status', payload: (w) => ({ roomName: w.groupRoom, isTyping: true }), expect: groupEvent('NOT_PARTICIPANT') },
  { event: 'send_reaction', payload: (w) => ({ messageId: w.groupMessage, emoji: '👍', roomName: w.groupRoom }), expect: groupEvent('NOT_PARTICIPANT') },
];
