// The conversation controller: owns the conversation's state and connection, starts the chat
// modules in their fixed order with one dependency object, loads the history and keeps the list
// current from realtime events.
import { getCurrentUser } from '../../state.js';
import { createChatState } from './chatState.js';
import { openChatConnection, setRoomName } from './chatConnection.js';
import { startChatFeature } from './chatHooks.js';
import { createChatHeader } from './chatHeader.js';
import { createScrollManager } from './scrollManager.js';
import { createMentionButton } from './mentionButton.js';
import { createChatCache } from './chatCache.js';
import { createChatInput } from './chatInput.js';
import { createHistory } from './history.js';
import { installLiveEvents } from './liveEvents.js';
import { createHeaderStatus } from '../headerStatus.js';
import { createRenderer } from '../renderer.js';
import { createSender } from '../sender.js';
import { createComposer } from '../composer.js';
import { createRelay, registerMediaRelayService } from '../relay.js';
import { createReplyMode } from '../replyMode.js';
import { createDeletion } from '../deletion.js';
import { createLazyMedia } from '../lazyMedia.js';
import { showToast } from '../../ui/toast.js';
import { resolveConversation } from '../rooms.js';

const LAST_SEEN_REFRESH_MS = 60_000;

// Hooks the renderer and the other modules call; each goes to the feature that provides it.
function hookTable(deps) {
  const call = (feature, fn) => (...args) => deps[feature]?.[fn]?.(...args);
  return {
    observeUnread: call('readReceipts', 'observeUnread'),
    updateGroupReadReceipts: call('readReceipts', 'updateGroupReadReceipts'),
    showDirectReadPosition: call('readReceipts', 'showDirectReadPosition'),
    getTypingIndicatorEl: call('typing', 'getTypingIndicatorEl'),
    clearTypingIndicator: call('typing', 'clearTypingIndicator'),
    onTypingChanged: call('typing', 'updateTypingDisplay'),
    onInput: call('typing', 'onInput'),
    forceStopTyping: call('typing', 'forceStopTyping'),
    updateMessageReactionsUI: call('reactions', 'updateMessageReactionsUI'),
    addInteractionHandlers: call('interactions', 'addInteractionHandlers'),
    onDoubleTap: call('interactions', 'handleDoubleTap'),
    checkEmojiColour: call('pickers', 'checkEmojiColour'),
    applyPickerTabs: call('pickers', 'applyPickerTabs'),
    stickerPackFor: call('pickers', 'stickerPackFor'),
    addRecentSticker: call('pickers', 'addRecentSticker'),
    closeMentionSelector: call('mentionSelector', 'close'),
    openMiniApp: call('miniApps', 'openMiniApp'),
    restyleRolePlay: call('rolePlay', 'restyleBubbles'),
  };
}

/**
 * elements: the page's elements (see pages/chat.js). partnerId is null for groups; forcedRoomName
 * is the room the page computed (group, direct or match). Returns the public API, or null.
 */
export async function initChatController(elements, partnerId, myId, forcedRoomName) {
  const user = getCurrentUser();
  if (!user || !elements?.container) return null;
  try {
    const conversation = resolveConversation(location.search, user.userId);
    const state = createChatState({
      kind: conversation.kind || (partnerId ? 'direct' : 'group'),
      roomName: forcedRoomName || conversation.roomName,
      partnerId: partnerId ?? conversation.partnerId,
      groupId: conversation.groupId,
    });
    const container = elements.container;
    delete container.dataset.ready;
    const socket = await openChatConnection(state);
    setRoomName(state, state.roomName);

    const deps = { elements, state, user, myId: myId ?? user.userId, container, showToast };
    deps.hooks = hookTable(deps);
    deps.lazy = createLazyMedia(container);
    deps.cache = createChatCache(state, deps.myId);
    deps.header = createChatHeader(elements.header, state);

    // The modules, in their fixed order.
    deps.headerStatus = createHeaderStatus(elements.header);
    deps.readReceipts = startChatFeature('readReceipts', deps);
    deps.mentions = createMentionButton(elements.mentionButton || {}, { scrollToMessage: (id) => deps.scroll.scrollToMessage(id) });
    deps.input = createChatInput(elements.input, {
      hooks: deps.hooks,
      submitText: (text) => (window.sendMessageToLogic || deps.composer.sendMessageToLogic)(text),
      sendFiles: (files) => deps.sender.sendMediaBinary(files),
    });
    deps.typing = startChatFeature('typing', deps);
    deps.reactions = startChatFeature('reactions', deps);
    deps.sender = createSender({ ...deps, get renderer() { return deps.renderer; }, get replyMode() { return deps.replyMode; }, cacheRecord: (r) => deps.cache.add(r) });
    deps.composer = createComposer({ state, user, get input() { return deps.input; }, controller: { sendMessage: (d) => api.sendMessage(d) }, showToast, hooks: deps.hooks });
    deps.relay = createRelay({ state, myId: deps.myId, appendMessage: (r, s) => deps.renderer.appendMessage(r, s) });
    installLiveEvents(socket, deps);
    deps.replyMode = createReplyMode({ state, bar: elements.replyBar, focusInput: () => deps.input.focus() });
    deps.contextMenu = startChatFeature('contextMenu', deps);
    deps.interactions = startChatFeature('interactions', deps);
    deps.renderer = createRenderer({
      container, state, myId: deps.myId, lazy: deps.lazy, relay: deps.relay, hooks: deps.hooks, showToast,
      requestRelay: (mediaId) => deps.relay.requestRelay(mediaId, false),
      scrollToBottom: () => deps.scroll.scrollToBottom(),
      scrollToMessage: (id) => deps.scroll.scrollToMessage(id),
      isNearBottom: () => deps.scroll.isNearBottom(),
      cacheRecord: (r) => deps.cache.add(r),
      mentions: { push: (id) => deps.mentions.push(id) },
    });
    deps.deletion = createDeletion({ container, dialog: elements.deleteDialog, onRemoved: (id) => deps.cache.remove(id) });
    deps.history = createHistory(deps);
    deps.scroll = createScrollManager(
      { container, jumpButton: elements.jumpButton, jumpBadge: elements.jumpBadge },
      { state, loadOlder: () => deps.history.loadMessages(), onTeleport: (id, highlight) => deps.teleport?.(id, highlight) },
    );

    // The file relay is served from this page's connection until the shell serves it for every page.
    registerMediaRelayService(socket, () => deps.myId);

    await deps.history.fetchChatHistory();
    deps.voiceRecorder = startChatFeature('voiceRecorder', deps);
    elements.replyBar?.cancel?.addEventListener('click', () => deps.replyMode.cancelReplyMode());
    setInterval(() => {
      if (state.kind !== 'group' && !deps.typing?.isCurrentlyTyping?.()) deps.headerStatus.refreshLastSeen();
    }, LAST_SEEN_REFRESH_MS);

    const api = {
      sendMessage: (data) => deps.sender.sendMessage(data),
      sendMediaBinary: (files) => deps.sender.sendMediaBinary(files),
      fetchChatHistory: () => deps.history.fetchChatHistory(),
      scrollToMessage: (id, { highlight = true } = {}) => deps.scroll.scrollToMessage(id, highlight),
      setRoomName: (name) => setRoomName(state, name),
      deleteMessage: (id) => deps.deletion.deleteMessage(id),
      removeMessageFromDOM: (id) => deps.deletion.removeMessageFromDOM(id),
      enterReplyMode: (...args) => deps.replyMode.enterReplyMode(...args),
      cancelReplyMode: () => deps.replyMode.cancelReplyMode(),
      appendMessage: (record, scroll) => deps.renderer.appendMessage(record, scroll),
      sendMessageToLogic: (...args) => deps.composer.sendMessageToLogic(...args),
      get socket() { return state.socket; },
      state,
      deps,
    };
    Object.assign(api, { updateInputIcons: () => deps.input.updateInputIcons() });
    window.chatController = api;
    window.scrollToMessage = (id, highlight = true) => deps.scroll.scrollToMessage(id, highlight);
    return api;
  } catch (err) {
    console.error('Error init:', err);
    return null;
  }
}
