#pragma once
// The chat's realtime events. Every handler takes the actor from the socket's authenticated user
// (ids a payload names are ignored) and checks that the user belongs to the conversation.
//
// Sending ("send_message", "send_media_relay"): the message is committed to the database before it
// is confirmed, so a confirmed message survives a crash. The emitting socket gets
// "message_confirmed" / "media_confirmed" {tempId, realMessage}; every socket of every participant
// gets "receive_message" (media: one "receive_media_relay" per item, to every socket but the emitter).
//
// Refusals (not signed in, not a member, a group permission missing, malformed or too large) are
// never silent: the emitting socket gets "message_rejected" {tempId, event, message, code}, and an
// acknowledgement callback, when the client passed one, gets {success:false, message, code}.
// Successful sends acknowledge {success:true, message: realMessage}.
#include <memory>

#include "features/chat/context.hpp"

namespace zn::features::chat {

void install_messages_realtime(const std::shared_ptr<Context>& ctx);   // send_message, join_room, leave_room
void install_media_realtime(const std::shared_ptr<Context>& ctx);      // send_media_relay, request_media_relay
void install_signals_realtime(const std::shared_ptr<Context>& ctx);    // mark_message_read, typing_status, send_reaction

// Wraps a handler so that an unexpected failure (the database unreachable, say) is logged and
// acknowledged with {success:false, code:"SERVER_ERROR"} instead of left unanswered.
sio::EventHandler guarded(std::string name, sio::EventHandler handler);

// Answers a refused realtime request as described above.
struct Refusal {
    std::string message;
    std::string code;
};
void answer_refusal(const sio::SocketRef& socket, const sio::Ack& ack, std::string_view event,
                    const boost::json::value& temp_id, const Refusal& refusal);

}  // namespace zn::features::chat
