// Building a message from the page's input or a picker (`sendMessageToLogic`): stickers and
// music are recognised, typed group text keeps its mention tags, and the group permission
// filter decides what may leave.
import { looksLikeOutgoingSticker, MUSIC_PREFIX } from './contentTags.js';
import { serializeBoxWithMentions } from './serializeInput.js';
import { filterOutgoing } from './permissionFilter.js';
import { newTempId } from './mediaPrep.js';
import { t } from '../i18n/engine.js';

/**
 * deps: {state, user, input (box API), controller: {sendMessage}, showToast, hooks}
 * hooks (pickers): closeMentionSelector(), stickerPackFor(url), addRecentSticker(url)
 */
export function createComposer(deps) {
  const { state } = deps;
  const isGroup = () => String(state.roomName || '').startsWith('group_');

  function kindOf(content, isCommand) {
    if (isCommand) return 'command';
    if (looksLikeOutgoingSticker(content)) return 'sticker';
    if (String(content).includes(MUSIC_PREFIX)) return 'music';
    return 'text';
  }

  /** content: serialised text or a picker's value; returns the record handed to the controller, or null. */
  function sendMessageToLogic(content, forcedStickerPack = null, isCommand = false) {
    deps.hooks?.closeMentionSelector?.();
    const kind = kindOf(content, isCommand);
    let text = String(content ?? '');
    if (isGroup() && kind === 'text' && deps.input?.hasContent()) text = serializeBoxWithMentions(deps.input.element);
    const verdict = filterOutgoing(text, kind, isGroup() ? window.currentChatPermissions || null : null);
    if (verdict.action === 'refuse') {
      deps.showToast?.(t('role_no_text'), 'error');
      deps.input?.clear();
      return null;
    }
    if (verdict.action === 'drop' || !verdict.content?.trim()) {
      deps.input?.clear();
      return null;
    }
    let stickerPack = forcedStickerPack;
    if (kind === 'sticker' && !stickerPack) stickerPack = deps.hooks?.stickerPackFor?.(verdict.content) ?? null;
    const data = {
      message_id: newTempId(),
      sender_id: deps.user.userId,
      username: deps.user.username || t('you'),
      content: verdict.content,
      roomName: state.roomName,
      group_id: isGroup() ? Number(state.groupId) || state.groupId : null,
      receiver_id: isGroup() ? null : Number(state.partnerId) || state.partnerId,
      sticker_pack: stickerPack,
    };
    const sent = deps.controller.sendMessage(data);
    if (!sent) {
      // not connected: nothing was sent or drawn, so the typed text stays in the box
      deps.showToast?.(t('send_offline'), 'error');
      return null;
    }
    if (kind === 'sticker') deps.hooks?.addRecentSticker?.(verdict.content);
    deps.input?.clear();
    return sent;
  }

  return { sendMessageToLogic };
}
