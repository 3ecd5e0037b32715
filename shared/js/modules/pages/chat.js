// The conversation page ("chat.html"): reads the conversation from the address, prepares the
// header, creates the controller and starts the page's features around it.
import { t } from '../i18n/engine.js';
import { getCurrentUser } from '../state.js';
import { resolveConversation, sameId } from '../chat/rooms.js';
import { initChatController } from '../chat/controllers/chatController.js';
import { createChatHeader } from '../chat/controllers/chatHeader.js';
import { createGroupPermissions } from '../chat/controllers/groupPermissions.js';
import { createMemberIdentities } from '../chat/controllers/memberIdentities.js';
import { startChatFeature } from '../chat/controllers/chatHooks.js';
import { showToast } from '../ui/toast.js';
import '../chat/mentionSelector.js';
import '../chat/gestures/index.js';
import '../chat/signals/index.js';

const $ = (id) => document.getElementById(id);
const READY_POLL_MS = 200;
const SCROLL_TO_DELAY_MS = 500;
const PERMISSION_VIBRATION_MS = 50;

function pageElements() {
  return {
    page: $('chat-page'),
    container: $('messages-container'),
    header: {
      avatar: $('header-avatar'),
      frame: $('header-frame'),
      name: $('header-name'),
      statusText: $('header-status-text'),
      statusDot: $('header-status-dot'),
      info: $('chat-header-info'),
      actions: $('chat-header-actions'),
    },
    input: {
      form: $('chat-form'),
      box: $('message-input'),
      sendButton: $('send-button'),
      micButton: $('mic-button'),
      cameraButton: $('camera-button'),
      emojiButton: $('emoji-button'),
      fileInput: $('media-input'),
    },
    replyBar: { root: $('reply-bar'), author: $('reply-author'), snippet: $('reply-snippet'), thumb: $('reply-thumb'), cancel: $('reply-cancel') },
    jumpButton: $('jump-bottom'),
    jumpBadge: $('jump-badge'),
    mentionButton: { button: $('jump-mention'), badge: $('mention-badge') },
    banner: $('chat-banner'),
    deleteDialog: $('delete-dialog'),
    joinDialog: { backdrop: $('join-dialog'), name: $('join-name'), count: $('join-count'), picture: $('join-picture'), button: $('join-button') },
  };
}

function goBack() {
  if (typeof window.safeBack === 'function') window.safeBack();
  else if (history.length > 1) history.back();
  else location.href = 'home.html';
}

function whenReady(container) {
  return new Promise((resolve) => {
    const check = () => (container.dataset.ready === '1' ? resolve() : setTimeout(check, READY_POLL_MS));
    check();
  });
}

async function scrollToRequested(controller, elements, messageId) {
  await whenReady(elements.container);
  setTimeout(() => {
    const bubbles = elements.container.querySelectorAll('.message-bubble');
    const last = bubbles[bubbles.length - 1];
    controller.scrollToMessage(`msg-${messageId}`, { highlight: last?.id !== `msg-${messageId}` });
  }, SCROLL_TO_DELAY_MS);
}

function startGroupFeatures(controller, elements, conversation, user) {
  const deps = controller.deps;
  const permissions = createGroupPermissions(
    { page: elements.page, banner: elements.banner, micButton: elements.input.micButton, cameraButton: elements.input.cameraButton, emojiButton: elements.input.emojiButton, joinDialog: elements.joinDialog },
    { state: deps.state, input: deps.input, mentions: deps.mentions, hooks: deps.hooks, showToast, refreshHistory: () => controller.fetchChatHistory() },
  );
  const identities = createMemberIdentities({ state: deps.state, container: elements.container, replyMode: deps.replyMode, hooks: deps.hooks });
  deps.permissions = permissions;
  deps.identities = identities;
  permissions.checkPermissions(conversation.hash);
  controller.socket.off('permissions_updated');
  controller.socket.on('permissions_updated', (payload = {}) => {
    if (payload.groupId !== undefined && payload.groupId !== null && !sameId(payload.groupId, conversation.groupId)) return;
    if (payload.global || sameId(payload.userId, user.userId)) permissions.checkPermissions(conversation.hash);
    identities.refresh();
    navigator.vibrate?.(PERMISSION_VIBRATION_MS);
  });
}

/** Entry of "chat.html". */
export async function initChatPage() {
  document.body.classList.remove('is-booting');
  const embedded = document.documentElement.classList.contains('embedded');
  const user = getCurrentUser();
  const conversation = resolveConversation(location.search, user?.userId);
  if (!conversation.kind) {
    if (!embedded) location.href = 'chat_list.html';
    return null;
  }
  if (!user) {
    location.href = 'index.html';
    return null;
  }
  const elements = pageElements();
  $('chat-back')?.addEventListener('click', goBack);
  elements.page.classList.toggle('is-group', conversation.kind === 'group');
  elements.input.box.dataset.placeholder = t('input_placeholder');

  const pageDeps = { conversation, user, elements, showToast };
  pageDeps.pickers = startChatFeature('pickers', pageDeps);
  createChatHeader(elements.header, { kind: conversation.kind, groupId: conversation.groupId, partnerId: conversation.partnerId }).drawPlaceholder();
  startChatFeature('rolePlay', { ...pageDeps, phase: 'pre' });

  const controller = await initChatController(elements, conversation.partnerId, user.userId, conversation.roomName);
  if (!controller) return null;
  Object.assign(controller.deps, { pickers: pageDeps.pickers });
  window.showToast = showToast;
  window.sendMessageToLogic = (...args) => controller.sendMessageToLogic(...args);
  window.sendMediaBinary = (files) => controller.sendMediaBinary(files);
  window.deleteMessage = (id) => controller.deleteMessage(id);
  window.enterReplyMode = (...args) => controller.enterReplyMode(...args);
  window.cancelReplyMode = () => controller.cancelReplyMode();

  const context = { otherUserId: conversation.kind === 'group' ? null : conversation.partnerId, groupId: conversation.kind === 'group' ? conversation.groupId : null };
  const featureDeps = { ...controller.deps, controller, conversation, context, socket: controller.socket };
  if (conversation.kind === 'group') {
    startGroupFeatures(controller, elements, conversation, user);
    controller.deps.mentionSelector = startChatFeature('mentionSelector', featureDeps);
  }
  if (conversation.kind === 'match') controller.deps.match = startChatFeature('match', featureDeps);
  if (conversation.scrollTo) scrollToRequested(controller, elements, conversation.scrollTo);
  controller.deps.calls = startChatFeature('calls', featureDeps);
  controller.deps.watchTogether = startChatFeature('watchTogether', featureDeps);
  controller.deps.rolePlay = startChatFeature('rolePlay', { ...featureDeps, phase: 'init' });
  controller.deps.miniApps = startChatFeature('miniApps', featureDeps);
  return controller;
}
