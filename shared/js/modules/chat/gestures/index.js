// Plugs the message menu, the bubble gestures and teleporting into the conversation controller.
import { registerChatFeature } from '../controllers/chatHooks.js';
import { createContextMenu } from './contextMenu.js';
import { createInteractions } from './interactions.js';
import { createTeleport } from './teleport.js';
import { replyArgsFor } from './replyData.js';
import { handleReactionToggle } from '../signals/reactions.js';

registerChatFeature('contextMenu', (deps) => createContextMenu(deps));

registerChatFeature('interactions', (deps) => {
  const interactions = createInteractions({
    openContextMenu: (bubble) => deps.contextMenu?.openContextMenu(bubble),
    enterReply: (bubble) => deps.replyMode?.enterReplyMode(...replyArgsFor(bubble, deps.myId)),
    react: (messageId, emoji) => handleReactionToggle(messageId, emoji),
  });
  // Messages that are not loaded are reached through the backend (the scroll manager asks).
  deps.teleport = createTeleport(deps);
  return interactions;
});
