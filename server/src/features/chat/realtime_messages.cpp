/*
 * "send_message" validates the text and the client's extra fields, then in one write transaction
 * either recognises a retry and returns the message stored before, or checks write access and
 * role, inserts the message and remembers its client id. The stored record is confirmed to the
 * sending socket, delivered to the participants and returned in the reply. "join_room" adds the
 * socket to a room's realtime channel only for a user who can write there, and "leave_room"
 * removes it from whatever channel it names. The rules of each event are filled in before its
 * handler is registered.
 */
#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/media_sources.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/retries.hpp"
#include "features/chat/store.hpp"
#include "store/time.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {
// Counted in bytes of the string, not characters: 102,400 bytes.
constexpr std::size_t kMaxContent = 100 * 1024;   // bytes of `content`
// Measured on the serialised JSON of client_extra, so key names and quotes count toward it.
constexpr std::size_t kMaxExtra = 256 * 1024;     // bytes of the client's own fields (themes, packs, rp)

// The transaction's result: the record to send, who gets it, and whether it answers a retry.
struct Sent {
    json::object record;
    std::vector<std::int64_t> participants;
    bool repeated = false;  // a retry answered with the message stored before
};
}  // namespace

void install_messages_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime) {
    RealtimeRules send_rules;
    // The client's "message_id" is the temp id: it is echoed in "message_confirmed" and is also
    // the retry key.
    send_rules.temp_id_key = "message_id";
    send_rules.not_signed_in = {"Inicia sesión para enviar mensajes.", "NOT_AUTHENTICATED"};
    send_rules.bad_payload = {"El mensaje no es válido.", "INVALID_MESSAGE"};
    // Read once at install; a setting of 10 minutes gives 600,000 ms.
    const auto retry_window_ms = ctx->s.config.integer("chat.send_retry_window_minutes") * 60'000;
    realtime.on("send_message", send_rules, [ctx, retry_window_ms](RealtimeRequest& r) {
        const auto& p = r.payload;
        const auto me = r.actor;
        const auto refuse = [&](std::string message, std::string code) { r.refuse({std::move(message), std::move(code)}); };
        if (p.empty()) return refuse("El mensaje no es válido.", "INVALID_MESSAGE");
        const auto room = room_of_payload(p, me);
        if (!room) return refuse("La conversación no es válida.", "INVALID_ROOM");
        const auto* content = p.if_contains("content");
        if (!content || !content->is_string() || content->get_string().empty())
            return refuse("El mensaje está vacío.", "EMPTY_MESSAGE");
        if (content->get_string().size() > kMaxContent) return refuse("El mensaje es demasiado largo.", "TOO_LARGE");
        if (const auto outside = outside_media(content->get_string())) return refuse(*outside, "OUTSIDE_MEDIA");
        NewMessage msg{*room, me, std::string(content->get_string()), http::id_value(p, "parent_message_id"),
                       client_extra(p)};
        if (json::serialize(msg.extra).size() > kMaxExtra) return refuse("El mensaje es demasiado grande.", "TOO_LARGE");

        std::optional<Refusal> refused;
        std::optional<Sent> sent;
        try {
            sent = store::with_write(ctx->s.db, [&](store::Connection& c) -> std::optional<Sent> {
                const auto now = store::now_ms();
                // A temp id that is not text of 1 to 200 bytes turns off both the retry check and
                // remember_send.
                const auto client_id = client_send_id(r.temp_id);
                // A retry: the same client id, conversation and text as a message stored before.
                if (client_id)
                    if (const auto earlier = earlier_send(c, me, *client_id, now - retry_window_ms)) {
                        const auto stored = find_message(c, *earlier);
                        // The earlier message must still be in the same room with the same text;
                        // otherwise a new message is stored and remember_send replaces the old
                        // mapping.
                        if (stored && stored->room.key == room->key && stored->content == msg.content)
                            return Sent{message_record(c, stored->room, *earlier, me), participants(c, stored->room), true};
                    }
                // A recognised retry has already returned before this access check.
                const auto viewer = viewer_of(c, *room, me);
                if (!viewer.can_write) {
                    // A kicked group member gets NOT_MEMBER, any other user who cannot write
                    // NOT_PARTICIPANT.
                    refused = viewer.group && viewer.group->is_kicked
                                  ? Refusal{"Ya no eres miembro de este grupo.", "NOT_MEMBER"}
                                  : Refusal{"No participas en esta conversación.", "NOT_PARTICIPANT"};
                    return std::nullopt;
                }
                if (viewer.group)
                    if (auto why = group_refusal(msg.content, viewer.group->permissions)) {
                        refused = Refusal{*why, "FORBIDDEN_BY_ROLE"};
                        return std::nullopt;
                    }
                // Copied because msg is moved into insert_message on the next line.
                const std::string text = msg.content;
                const auto id = insert_message(c, std::move(msg), now);
                // Same transaction as the insert, so the mapping exists exactly when the message
                // was stored.
                if (client_id) remember_send(c, me, *client_id, id, now, now - retry_window_ms);
                after_message_sent(c, *room, me, id, text, now);
                return Sent{message_record(c, *room, id, me), participants(c, *room)};
            });
        } catch (const std::exception& e) {
            log::error(std::string("[Chat] send_message failed: ") + e.what());
            return refuse("No se pudo guardar el mensaje. Inténtalo de nuevo.", "SERVER_ERROR");
        }
        // sent is empty only when refused was set; exceptions have already returned.
        if (!sent) return r.refuse(*refused);
        // A retry stored nothing new, so it does not call notify_events.
        if (!sent->repeated) ctx->s.notify_events();
        // A retry is delivered again: a participant who already has the message keeps one copy (the
        // pages go by message id), one who missed it (a crash before delivery) gets it now.

        r.socket->emit("message_confirmed", json::array{json::object{{"tempId", r.temp_id}, {"realMessage", sent->record}}});
        ctx->deliver(sent->participants, "receive_message", sent->record);
        r.reply({{"message", sent->record}});
    });

    RealtimeRules join_rules;
    join_rules.payload = PayloadShape::text;
    join_rules.not_signed_in = {"Inicia sesión para entrar en la conversación.", "NOT_AUTHENTICATED"};
    join_rules.bad_payload = {"Falta el nombre de la sala.", "INVALID_ROOM"};
    join_rules.announce_refusals = false;  // the page joins on every connect, also as a former member or guest
    realtime.on("join_room", join_rules, [ctx](RealtimeRequest& r) {
        // The text payload shape guarantees that args[0] is a string.
        const auto room = parse_room(r.message.args[0].get_string());
        if (!room) return r.refuse({"Sala desconocida.", "INVALID_ROOM"});
        const bool member = store::with_connection(ctx->s.db, [&](store::Connection& c) {
            return viewer_of(c, *room, r.actor).can_write;
        });
        // Write access is required; a user who can only read is not joined.
        if (!member) return r.refuse({"No participas en esta conversación.", "NOT_PARTICIPANT"});
        r.socket->join(room->key);
        r.reply({{"message", ""}});
    });

    RealtimeRules leave_rules;
    leave_rules.payload = PayloadShape::any;
    realtime.on("leave_room", leave_rules, [](RealtimeRequest& r) {
        // Leaving takes no access check; a non-string or missing name is ignored and still
        // answered.
        if (!r.message.args.empty() && r.message.args[0].is_string()) r.socket->leave(std::string(r.message.args[0].get_string()));
        r.reply();
    });
}

}  // namespace zn::features::chat
