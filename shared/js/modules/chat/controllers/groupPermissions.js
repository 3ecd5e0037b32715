// Own permissions in a group and every read-only state: removed members, invitation guests with
// the join dialog, archived groups, and the per-right limits of the input and its buttons.
import { apiFetch } from '../../api.js';
import { getAvatarIdentity } from '../../ui/avatarIdentity.js';
import { openModal, closeModal } from '../../ui/modal.js';
import { t } from '../../i18n/engine.js';

const VOICE_RULE_MS = 100;
const PICKER_RULE_DELAY_MS = 50;

/**
 * elements: {page, banner, micButton, cameraButton, emojiButton, joinDialog: {backdrop, name, count, picture, button}}
 * deps: {state, input, refreshHistory(), mentions, hooks, showToast, identities}
 */
export function createGroupPermissions(elements, deps) {
  const { state } = deps;
  let voiceRule = null;
  let permissions = null;

  function setBanner(kind, text) {
    const banner = elements.banner;
    if (!banner) return;
    if (!kind) {
      banner.hidden = true;
      banner.className = 'chat-banner';
      return;
    }
    banner.hidden = false;
    banner.className = `chat-banner is-${kind}`;
    banner.textContent = text;
  }

  function show(button, visible) {
    if (button) button.hidden = !visible;
  }

  function stopVoiceRule() {
    clearInterval(voiceRule);
    voiceRule = null;
    deps.input.setVoiceAllowed(true);
  }

  function readOnly(placeholder, bannerKind, bannerText) {
    deps.input.setReadOnly(placeholder);
    show(elements.micButton, false);
    show(elements.cameraButton, false);
    show(elements.emojiButton, false);
    setBanner(bannerKind, bannerText);
  }

  async function showJoinDialog(hash) {
    const dialog = elements.joinDialog;
    elements.page.classList.add('is-invited');
    let group = null;
    try {
      group = (await apiFetch(`/api/chat/groups/info/${encodeURIComponent(state.groupId)}?hash=${encodeURIComponent(hash)}`))?.group;
    } catch (err) {
      console.warn('[Chat] Info del grupo no disponible:', err?.message || err);
    }
    dialog.name.textContent = group?.name || '';
    dialog.count.textContent = t('join_members_active', { count: group?.member_count ?? 0 });
    const { src, isDefault } = getAvatarIdentity(group?.photo_url, state.groupId, 'group');
    dialog.picture.src = src;
    dialog.picture.classList.toggle('is-default', isDefault);
    dialog.button.disabled = false;
    dialog.button.onclick = async () => {
      dialog.button.disabled = true;
      try {
        const res = await apiFetch('/api/chat/groups/join-by-hash', { method: 'POST', body: JSON.stringify({ hash }) });
        if (!res?.success) throw new Error(res?.message || t('join_failed'));
        closeModal(dialog.backdrop);
        elements.page.classList.remove('is-invited');
        await deps.refreshHistory();
        await checkPermissions();
        deps.showToast(t('joined_group'), 'success');
        await deps.refreshHistory();
      } catch (err) {
        dialog.button.disabled = false;
        deps.showToast(err?.message || t('join_failed'), 'error');
      }
    };
    openModal(dialog.backdrop, { focus: dialog.button });
  }

  function applyPickerRule() {
    const p = permissions || {};
    const tabs = { emojis: p.can_use_emojis !== false, stickers: p.can_use_stickers !== false, music: p.can_use_music !== false };
    deps.hooks.applyPickerTabs?.(tabs);
    return tabs;
  }

  /** Applies an answer of "/my-permissions". */
  function apply(answer, hash) {
    permissions = answer?.permissions || {};
    window.currentChatPermissions = permissions;
    if (Array.isArray(answer?.my_role_ids)) localStorage.setItem(`roles_group_${state.groupId}`, JSON.stringify(answer.my_role_ids));
    deps.mentions.updateMentionButtonUI();
    state.isKicked = Boolean(permissions.is_kicked);
    state.isGuest = Boolean(permissions.is_guest);
    stopVoiceRule();

    if (permissions.is_kicked) {
      deps.input.clear();
      readOnly(t('readonly_kicked'), 'kicked', t('banner_kicked'));
      state.typingUsers.clear();
      deps.hooks.clearTypingIndicator?.();
      return 'kicked';
    }
    setBanner(null);
    show(elements.micButton, true);
    show(elements.emojiButton, true);

    if (permissions.is_guest && hash) {
      showJoinDialog(hash);
      return 'invited';
    }
    if (permissions.is_guest) {
      readOnly(t('readonly_archived'), 'archived', t('banner_archived'));
      return 'archived';
    }

    if (permissions.can_send_messages === false) {
      if (permissions.can_use_emojis) deps.input.setEmojisOnly(t('emojis_only'));
      else deps.input.disable(t('chat_disabled'));
    } else {
      deps.input.setWritable(t('input_placeholder'));
    }
    show(elements.cameraButton, permissions.can_send_photos !== false);
    if (permissions.can_send_voice === false) {
      deps.input.setVoiceAllowed(false);
      voiceRule = setInterval(() => deps.input.setVoiceAllowed(false), VOICE_RULE_MS);
    }
    const tabs = applyPickerRule();
    show(elements.emojiButton, tabs.emojis || tabs.stickers || tabs.music);
    return 'member';
  }

  /** Fetches and applies own permissions; failures keep the input as it was. */
  async function checkPermissions(hash = null) {
    try {
      const answer = await apiFetch(`/api/chat/groups/${encodeURIComponent(state.groupId)}/my-permissions`);
      return apply(answer, hash);
    } catch (err) {
      console.error('Error roles:', err?.message || err);
      return null;
    }
  }

  return {
    checkPermissions,
    apply,
    onPickerOpened: () => setTimeout(applyPickerRule, PICKER_RULE_DELAY_MS),
    current: () => permissions,
  };
}
