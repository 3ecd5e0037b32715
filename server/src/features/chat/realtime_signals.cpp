// Read marks, typing and reaction signals. Read positions are stored; typing and reactions are
// relayed (a reaction itself is stored by the REST call that precedes "send_reaction").
#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/media_sources.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/store.hpp"
#include "http/params.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {

// "mark_message_read": the reader's position moves forward to the message (never back). Direct:
// "messages_read_update" to both users. Group: the complete list of positions to every member and
// "group_read_confirmed_locally" to the reader.
void on_mark_read(Context& ctx, RealtimeRequest& r) {
    const auto me = r.actor;
    const auto message_id = http::id_value(r.payload, "messageId");
    if (!message_id) return r.refuse({"Falta el mensaje.", "INVALID_MESSAGE"});
    // Everything the delivery step needs is gathered inside the transaction: reads and members
    // only for a group, the avatar only for a direct room.
    struct Outcome {
        Room room;
        bool moved = false;
        json::array reads;
        std::vector<std::int64_t> members;
        std::string avatar;
    };
    const auto out = store::with_write(ctx.s.db, [&](store::Connection& c) -> std::optional<Outcome> {
        // A message the reader cannot see gives nullopt and the NOT_PARTICIPANT refusal, so it
        // never moves a position.
        const auto msg = visible_message(c, *message_id, me);
        if (!msg) return std::nullopt;
        Outcome o;
        o.room = msg->room;
        // When the position does not move, nothing is read or delivered, but the reply still
        // succeeds.
        o.moved = advance_read(c, msg->room.key, me, *message_id);
        if (!o.moved) return o;
        if (msg->room.is_group()) {
            o.reads = group_reads(c, *msg->room.group_id);
            o.members = participants(c, msg->room);
        } else {
            // Copied out while the connection is open, for use after the transaction.
            o.avatar = author_fields(c, me).at("profile_pic_url").as_string().c_str();
            after_direct_read(c, msg->room, me);
        }
        return o;
    });
    if (!out) return r.refuse({"Ese mensaje no está en tus conversaciones.", "NOT_PARTICIPANT"});
    // Runs for every accepted mark, whether the position moved or not.
    ctx.s.notify_events();
    if (out->moved) {
        if (out->room.is_group()) {
            const auto gid = *out->room.group_id;
            ctx.deliver(out->members, "group_read_update", json::object{{"group_id", gid}, {"reads", out->reads}});
            ctx.deliver({me}, "group_read_confirmed_locally", json::object{{"group_id", gid}});
        } else {
            // Both users of the direct room are addressed, the reader included; readerId tells
            // them apart.
            ctx.deliver({out->room.a, out->room.b}, "messages_read_update",
                        json::object{{"readerId", me}, {"readerAvatar", out->avatar}, {"lastReadId", *message_id},
                                     {"roomName", out->room.key}});
        }
    }
    r.reply({{"message", ""}});
}

// "typing_status": relayed to the other participants with the typer's name and picture.
void on_typing(Context& ctx, RealtimeRequest& r) {
    const auto me = r.actor;
    const auto& p = r.payload;
    const auto room = room_of_payload(p, me);
    if (!room) return r.refuse({"La conversación no es válida.", "INVALID_ROOM"});
    std::vector<std::int64_t> targets;
    json::object author;
    const bool ok = store::with_connection(ctx.s.db, [&](store::Connection& c) {
        // Only a user who can write has their typing relayed; anyone else gets NOT_PARTICIPANT.
        if (!viewer_of(c, *room, me).can_write) return false;
        targets = participants(c, *room);
        author = author_fields(c, me);
        return true;
    });
    if (!ok) return r.refuse({"No participas en esta conversación.", "NOT_PARTICIPANT"});
    // The typer is removed, so their own sockets get no echo.
    std::erase(targets, me);
    ctx.deliver(targets, "user_typing_update",
                json::object{{"userId", me},
                             {"username", author["username"]},
                             {"profile_pic_url", author["profile_pic_url"]},
                             {"group_id", room->group_id ? json::value(*room->group_id) : json::value(nullptr)},
                             {"isTyping", http::flag_field(p, "isTyping")},
                             {"roomName", room->key}});
    r.reply({{"message", ""}});
}

// "send_reaction": every socket of every participant (the reactor's own included) hears
// "receive_reaction" about a message the reactor can see.
void on_reaction(Context& ctx, RealtimeRequest& r) {
    const auto me = r.actor;
    const auto& p = r.payload;
    const auto message_id = http::id_value(p, "messageId");
    const auto emoji = http::text_field(p, "emoji");
    // The emoji must be 1 to 200 bytes long and is refused when outside_media returns a value for
    // it.
    if (!message_id || emoji.empty() || emoji.size() > 200 || outside_media(emoji))
        return r.refuse({"Reacción no válida.", "INVALID_REACTION"});
    std::optional<StoredMessage> msg;
    std::vector<std::int64_t> targets;
    json::object author;
    store::with_connection(ctx.s.db, [&](store::Connection& c) {
        msg = visible_message(c, *message_id, me);
        // Visibility is not enough: the reactor must also be able to write; either failure clears
        // msg and leads to the same refusal.
        if (!msg || !viewer_of(c, msg->room, me).can_write) return void(msg.reset());
        // Not filtered, so the reactor's own sockets hear the reaction too.
        targets = participants(c, msg->room);
        author = author_fields(c, me);
    });
    if (!msg) return r.refuse({"Ese mensaje no está en tus conversaciones.", "NOT_PARTICIPANT"});
    ctx.deliver(targets, "receive_reaction",
                json::object{{"messageId", *message_id},
                             {"isGroup", msg->room.is_group()},
                             {"groupId", msg->room.group_id ? json::value(*msg->room.group_id) : json::value(nullptr)},
                             {"senderIdOfMsg", msg->sender_id},
                             {"msgReceiverId", msg->receiver_id ? json::value(*msg->receiver_id) : json::value(nullptr)},
                             {"reactorId", me},
                             {"reactorName", author["username"]},
                             {"emoji", emoji},
                             {"messageText", msg->content},
                             {"roomName", msg->room.key}});
    r.reply({{"message", ""}});
}

}  // namespace

void install_signals_realtime(const std::shared_ptr<Context>& ctx, RealtimeHandlers& realtime) {
    // Adapts a plain function to the handler signature; each handler holds its own copy of the
    // shared_ptr, keeping the context alive.
    const auto bind = [ctx](void (*fn)(Context&, RealtimeRequest&)) {
        return [ctx, fn](RealtimeRequest& r) { fn(*ctx, r); };
    };
    // Only bad_payload is set; every other rule keeps its default.
    const auto rules = [](Refusal bad_payload) {
        RealtimeRules r;
        r.bad_payload = std::move(bad_payload);
        return r;
    };
    realtime.on("mark_message_read", rules({"Falta el mensaje.", "INVALID_MESSAGE"}), bind(on_mark_read));
    realtime.on("typing_status", rules({"La conversación no es válida.", "INVALID_ROOM"}), bind(on_typing));
    realtime.on("send_reaction", rules({"Reacción no válida.", "INVALID_REACTION"}), bind(on_reaction));
}

}  // namespace zn::features::chat
