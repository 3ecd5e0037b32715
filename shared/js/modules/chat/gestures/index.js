// Plugs the message menu, the bubble gestures and teleporting into the conversation controller.
import { registerChatFeature } from '../../controllers/chatHooks.js';
import { createContextMenu } from './contextMenu.js';
import { createInteractions } from './interactions.js';
import { createTeleport } from './teleport.js';
import { replyArgsFor } from './replyData.js';
import { handleReactionToggle } from '../signals/reactions.js';
import { copyToClipboard } from './clipboard.js';

registerChatFeature('contextMenu', (deps) => {
  const menu = createContextMenu(deps);
  window.openContextMenu = menu.openContextMenu;
  window.closeContextMenu = menu.closeContextMenu;
  return menu;
});

registerChatFeature('interactions', (deps) => {
  const interactions = createInteractions({
    openContextMenu: (bubble) => deps.contextMenu?.openContextMenu(bubble),
    enterReply: (bubble) => deps.replyMode?.enterReplyMode(...replyArgsFor(bubble, deps.myId)),
    react: (messageId, emoji) => handleReactionToggle(messageId, emoji),
  });
  // Messages that are not loaded are reached through the backend (the scroll manager asks).
  deps.teleport = createTeleport(deps);
  window.copyToClipboard = copyToClipboard;
  return interactions;
});
