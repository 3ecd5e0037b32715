// What a notification says and where it leads, per type. Pure: texts come through `t`.
import { t } from '../i18n/engine.js';
import { getFormattedSnippet } from '../chat/snippet.js';

const COMMUNITY_PREFIX = 'Nueva solicitud en ';

/** Types whose entry leaves the panel when clicked (the link is opened after it slides out). */
export const REMOVED_ON_CLICK = new Set(['new_message', 'new_comment', 'new_reply', 'new_post', 'post_mention']);

const SLOT = '\u0000';

/**
 * The entry text of `key` around the one-line preview of `content` (the chat list's snippet):
 * { text: the words before it, snippet: its markup, after: the words after it }.
 */
function withSnippet(key, content) {
  const [text, after = ''] = t(key, { value: SLOT }).split(SLOT);
  return { text, snippet: getFormattedSnippet(content, false), after };
}

function postPage(content) {
  const text = String(content ?? '');
  return text.includes('video_id') || text.includes('[VIDEO]') ? 'video_feed.html' : 'comments.html';
}

const enc = (v) => encodeURIComponent(String(v ?? ''));
const commentLink = (page, n) => `${page}?postId=${enc(n.post_id)}&targetComment=${enc(n.comment_id)}&groupId=comments`;

/**
 * The entry of notification `n`: { text, snippet, after, strong, link } — `text` follows the
 * sender's name; `snippet` (markup) and `after` follow it when the type quotes the content;
 * `strong` is an optional bold tail (the community name).
 */
export function describeNotification(n) {
  switch (n.type) {
    case 'new_follower':
      return { text: t('notif_new_follower'), link: `user_profile.html?id=${enc(n.sender_id)}` };
    case 'new_post':
      return {
        text: t(n.is_friend ? 'notif_new_post_friend' : 'notif_new_post'),
        link: `${postPage(n.content)}?postId=${enc(n.post_id)}&groupId=new_posts`,
      };
    case 'new_comment':
      return { ...withSnippet('notif_new_comment', n.content), link: commentLink(postPage(n.content), n) };
    case 'new_reply':
      return { ...withSnippet('notif_new_reply', n.content), link: commentLink(postPage(n.content), n) };
    case 'new_message':
      return {
        ...(Number(n.message_count) > 1
          ? { text: t('notif_new_messages', { value: Number(n.message_count) }) }
          : withSnippet('notif_new_message', n.content)),
        link: `chat.html?userId=${enc(n.sender_id)}&groupId=${enc(n.sender_id)}`,
      };
    case 'new_mention_comment': {
      const video = n.is_video_post !== null && n.is_video_post !== undefined;
      return {
        ...withSnippet(video ? 'notif_mention_video' : 'notif_mention_comment', n.content),
        link: commentLink(video ? 'video_feed.html' : 'comments.html', n),
      };
    }
    case 'community_request':
      return {
        text: t('notif_community_request'),
        strong: String(n.content ?? '').split(COMMUNITY_PREFIX).join(''),
        link: `community_requests.html?id=${enc(n.post_id)}`,
      };
    case 'post_mention':
      return {
        text: t(String(n.content ?? '').includes('publicó y') ? 'notif_post_mention_published' : 'notif_post_mention'),
        link: `comments.html?postId=${enc(n.post_id)}&groupId=post_${enc(n.post_id)}`,
      };
    default:
      return { text: String(n.content ?? ''), link: null };
  }
}

/** The list after live notification `n` arrives: newest first, one message entry per sender, no duplicate ids. */
export function mergeIncoming(list, n) {
  const sameId = (x) => String(x.notification_id) === String(n.notification_id);
  const sameSenderMessage = (x) => n.type === 'new_message' && x.type === 'new_message' && String(x.sender_id) === String(n.sender_id);
  return [n, ...list.filter((x) => !sameId(x) && !sameSenderMessage(x))];
}

export const hasUnread = (list) => list.some((n) => !n.is_read);
