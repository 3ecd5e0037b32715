// Read marks, typing and reaction signals. Read positions are stored; typing and reactions are
// relayed (a reaction itself is stored by the REST call that precedes "send_reaction").
#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/store.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {

const json::object& payload_of(const sio::Message& m) {
    static const json::object empty;
    return !m.args.empty() && m.args[0].is_object() ? m.args[0].as_object() : empty;
}

void done(const sio::Ack& ack, bool ok, std::string_view message = {}) {
    if (ack) ack(json::array{json::object{{"success", ok}, {"message", message}}});
}

// "mark_message_read": the reader's position moves forward to the message (never back). Direct:
// "messages_read_update" to both users. Group: the complete list of positions to every member and
// "group_read_confirmed_locally" to the reader.
void on_mark_read(Context& ctx, const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
    const auto me = sock->user_id();
    const auto message_id = id_field(payload_of(m), "messageId");
    if (!me || !message_id) return done(ack, false, "Falta el mensaje.");
    struct Outcome {
        Room room;
        bool moved = false;
        json::array reads;
        std::vector<std::int64_t> members;
        std::string avatar;
    };
    const auto out = store::with_write(ctx.s.db, [&](store::Connection& c) -> std::optional<Outcome> {
        const auto msg = visible_message(c, *message_id, *me);
        if (!msg) return std::nullopt;
        Outcome o;
        o.room = msg->room;
        o.moved = advance_read(c, msg->room.key, *me, *message_id);
        if (!o.moved) return o;
        if (msg->room.is_group()) {
            o.reads = group_reads(c, *msg->room.group_id);
            o.members = participants(c, msg->room);
        } else {
            o.avatar = author_fields(c, *me).at("profile_pic_url").as_string().c_str();
            after_direct_read(c, msg->room, *me);
        }
        return o;
    });
    if (!out) return done(ack, false, "Ese mensaje no está en tus conversaciones.");
    ctx.s.notify_events();
    if (out->moved) {
        if (out->room.is_group()) {
            const auto gid = *out->room.group_id;
            ctx.deliver(out->members, "group_read_update", json::object{{"group_id", gid}, {"reads", out->reads}});
            ctx.deliver({*me}, "group_read_confirmed_locally", json::object{{"group_id", gid}});
        } else {
            ctx.deliver({out->room.a, out->room.b}, "messages_read_update",
                        json::object{{"readerId", *me}, {"readerAvatar", out->avatar}, {"lastReadId", *message_id},
                                     {"roomName", out->room.key}});
        }
    }
    done(ack, true);
}

// "typing_status": relayed to the other participants with the typer's name and picture.
void on_typing(Context& ctx, const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
    const auto me = sock->user_id();
    const auto& p = payload_of(m);
    const auto room = me ? room_of_payload(p, *me) : std::nullopt;
    if (!room) return done(ack, false, "La conversación no es válida.");
    std::vector<std::int64_t> targets;
    json::object author;
    const bool ok = store::with_connection(ctx.s.db, [&](store::Connection& c) {
        if (!viewer_of(c, *room, *me).can_write) return false;
        targets = participants(c, *room);
        author = author_fields(c, *me);
        return true;
    });
    if (!ok) return done(ack, false, "No participas en esta conversación.");
    std::erase(targets, *me);
    ctx.deliver(targets, "user_typing_update",
                json::object{{"userId", *me},
                             {"username", author["username"]},
                             {"profile_pic_url", author["profile_pic_url"]},
                             {"group_id", room->group_id ? json::value(*room->group_id) : json::value(nullptr)},
                             {"isTyping", flag_field(p, "isTyping")},
                             {"roomName", room->key}});
    done(ack, true);
}

// "send_reaction": every socket of every participant (the reactor's own included) hears
// "receive_reaction" about a message the reactor can see.
void on_reaction(Context& ctx, const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
    const auto me = sock->user_id();
    const auto& p = payload_of(m);
    const auto message_id = id_field(p, "messageId");
    const auto emoji = text_field(p, "emoji");
    if (!me || !message_id || emoji.empty() || emoji.size() > 200) return done(ack, false, "Reacción no válida.");
    std::optional<StoredMessage> msg;
    std::vector<std::int64_t> targets;
    json::object author;
    store::with_connection(ctx.s.db, [&](store::Connection& c) {
        msg = visible_message(c, *message_id, *me);
        if (!msg || !viewer_of(c, msg->room, *me).can_write) return void(msg.reset());
        targets = participants(c, msg->room);
        author = author_fields(c, *me);
    });
    if (!msg) return done(ack, false, "Ese mensaje no está en tus conversaciones.");
    ctx.deliver(targets, "receive_reaction",
                json::object{{"messageId", *message_id},
                             {"isGroup", msg->room.is_group()},
                             {"groupId", msg->room.group_id ? json::value(*msg->room.group_id) : json::value(nullptr)},
                             {"senderIdOfMsg", msg->sender_id},
                             {"msgReceiverId", msg->receiver_id ? json::value(*msg->receiver_id) : json::value(nullptr)},
                             {"reactorId", *me},
                             {"reactorName", author["username"]},
                             {"emoji", emoji},
                             {"messageText", msg->content},
                             {"roomName", msg->room.key}});
    done(ack, true);
}

}  // namespace

void install_signals_realtime(const std::shared_ptr<Context>& ctx) {
    ctx->io.of("/").on_connection([ctx](const sio::SocketRef& socket) {
        const auto bind = [ctx](void (*fn)(Context&, const sio::SocketRef&, sio::Message&, const sio::Ack&)) {
            return [ctx, fn](const sio::SocketRef& s, sio::Message& m, const sio::Ack& ack) { fn(*ctx, s, m, ack); };
        };
        socket->on("mark_message_read", guarded("mark_message_read", bind(on_mark_read)));
        socket->on("typing_status", guarded("typing_status", bind(on_typing)));
        socket->on("send_reaction", guarded("send_reaction", bind(on_reaction)));
    });
}

}  // namespace zn::features::chat
