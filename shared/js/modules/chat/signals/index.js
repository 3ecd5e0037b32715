// The conversation's live signals, plugged into the controller: read marks, typing and reactions.
import { registerChatFeature } from '../controllers/chatHooks.js';
import { startReadReceipts } from './readReceipts.js';
import { startTyping } from './typing.js';
import { startReactions } from './reactions.js';

registerChatFeature('readReceipts', startReadReceipts);
registerChatFeature('typing', startTyping);
registerChatFeature('reactions', startReactions);
