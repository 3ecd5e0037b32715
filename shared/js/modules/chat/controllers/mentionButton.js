// Unread mentions of the signed-in user and the "@" button that jumps to the first one.
const PULSE_MS = 300;

/** elements: {button, badge}; deps: {scrollToMessage(id)} */
export function createMentionButton(elements, deps) {
  let unread = [];

  function updateMentionButtonUI(pulse = false) {
    if (!elements.button) return;
    elements.button.hidden = unread.length === 0;
    if (elements.badge) {
      elements.badge.textContent = unread.length > 99 ? '99+' : String(unread.length);
      if (pulse) {
        elements.badge.classList.remove('pulse');
        void elements.badge.offsetWidth;
        elements.badge.classList.add('pulse');
        setTimeout(() => elements.badge.classList.remove('pulse'), PULSE_MS);
      }
    }
  }

  function pushUnreadMention(messageId) {
    const id = String(messageId);
    if (unread.includes(id)) return;
    unread.push(id);
    updateMentionButtonUI(true);
  }

  function removeUnreadMention(messageId) {
    const before = unread.length;
    unread = unread.filter((id) => id !== String(messageId));
    if (unread.length !== before) updateMentionButtonUI(true);
  }

  function resetUnreadMentions() {
    unread = [];
    updateMentionButtonUI();
  }

  elements.button?.addEventListener('click', () => {
    if (!unread.length) return;
    navigator.vibrate?.(10);
    deps.scrollToMessage(`msg-${unread[0]}`);
  });

  return {
    push: pushUnreadMention,
    pushUnreadMention,
    removeUnreadMention,
    resetUnreadMentions,
    updateMentionButtonUI,
    list: () => [...unread],
  };
}
