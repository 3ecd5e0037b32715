// The group permission filter of outgoing messages. A member whose role forbids text but allows
// emojis may still send the emojis of what they typed; stickers and music need their own rights.
import { extractEmojis } from './contentTags.js';

/**
 * Decides what may leave the page.
 *   permissions: the group permissions (null or absent outside groups: everything is allowed)
 *   kind: "text" (typed), "sticker", "music" or "command"
 * → {action: "send", content} | {action: "refuse"} (tell the user text is not allowed) | {action: "drop"}
 */
export function filterOutgoing(content, kind, permissions) {
  if (!permissions) return { action: 'send', content };
  if (kind === 'sticker' && permissions.can_use_stickers === false) return { action: 'drop' };
  if (kind === 'music' && permissions.can_use_music === false) return { action: 'drop' };
  if (kind !== 'text' || permissions.can_send_messages !== false) return { action: 'send', content };
  if (permissions.can_use_emojis) {
    const emojis = extractEmojis(content);
    return emojis ? { action: 'send', content: emojis } : { action: 'refuse' };
  }
  // Neither text nor emojis: the input is disabled; anything that still arrives is not sent.
  return { action: 'drop' };
}
