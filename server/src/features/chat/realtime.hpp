#pragma once
// The chat's realtime events. Every handler takes the actor from the socket's authenticated user
// (ids a payload names are ignored) and checks that the user belongs to the conversation.
//
// Sending ("send_message", "send_media_relay"): the message is committed to the database before it
// is confirmed, so a confirmed message survives a crash. "send_message" again with the same client
// id (`message_id`) is answered with the message stored the first time (retries.hpp). The emitting socket gets
// "message_confirmed" / "media_confirmed" {tempId, realMessage}; every socket of every participant
// gets "receive_message" (media: one "receive_media_relay" per item, to every socket but the emitter).
//
// Refusals (not signed in, not a member, a group permission missing, malformed or too large) are
// never silent: they are answered like every realtime refusal (features/realtime_handler.hpp).
// Successful sends acknowledge {success:true, message: realMessage}.
#include <memory>

#include "features/chat/context.hpp"
#include "features/realtime_handler.hpp"

namespace zn::features::chat {

void install_messages_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime);  // send_message, join_room, leave_room
void install_media_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime);     // send_media_relay, request_media_relay
void install_signals_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime);   // mark_message_read, typing_status, send_reaction

}  // namespace zn::features::chat
