#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/chat/effects.hpp"
#include "features/chat/payload.hpp"
#include "features/chat/realtime.hpp"
#include "features/chat/store.hpp"
#include "store/time.hpp"

namespace zn::features::chat {
namespace json = boost::json;

namespace {
constexpr std::size_t kMaxContent = 100 * 1024;   // bytes of `content`
constexpr std::size_t kMaxExtra = 256 * 1024;     // bytes of the client's own fields (themes, packs, rp)

struct Sent {
    json::object record;
    std::vector<std::int64_t> participants;
};
}  // namespace

void answer_refusal(const sio::SocketRef& socket, const sio::Ack& ack, std::string_view event,
                    const json::value& temp_id, const Refusal& refusal) {
    log::debug("chat", std::string(event) + " refused for socket " + socket->id() + ": " + refusal.message);
    socket->emit("message_rejected", json::array{json::object{{"tempId", temp_id},
                                                               {"event", event},
                                                               {"message", refusal.message},
                                                               {"code", refusal.code}}});
    if (ack) ack(json::array{json::object{{"success", false}, {"message", refusal.message}, {"code", refusal.code}}});
}

sio::EventHandler guarded(std::string name, sio::EventHandler handler) {
    return [name = std::move(name), handler = std::move(handler)](const sio::SocketRef& s, sio::Message& m, const sio::Ack& ack) {
        try {
            handler(s, m, ack);
        } catch (const std::exception& e) {
            log::error("[Chat] " + name + " failed: " + e.what());
            if (ack)
                ack(json::array{json::object{{"success", false}, {"message", "Error interno del servidor"}, {"code", "SERVER_ERROR"}}});
        }
    };
}

void install_messages_realtime(const std::shared_ptr<Context>& ctx) {
    ctx->io.of("/").on_connection([ctx](const sio::SocketRef& socket) {
        socket->on("send_message", guarded("send_message", [ctx](const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
            const json::object empty;
            const auto& p = !m.args.empty() && m.args[0].is_object() ? m.args[0].as_object() : empty;
            const json::value temp_id = p.contains("message_id") ? p.at("message_id") : json::value(nullptr);
            const auto refuse = [&](std::string message, std::string code) {
                answer_refusal(sock, ack, "send_message", temp_id, {std::move(message), std::move(code)});
            };
            const auto me = sock->user_id();
            if (!me) return refuse("Inicia sesión para enviar mensajes.", "NOT_AUTHENTICATED");
            if (p.empty()) return refuse("El mensaje no es válido.", "INVALID_MESSAGE");
            const auto room = room_of_payload(p, *me);
            if (!room) return refuse("La conversación no es válida.", "INVALID_ROOM");
            const auto* content = p.if_contains("content");
            if (!content || !content->is_string() || content->get_string().empty())
                return refuse("El mensaje está vacío.", "EMPTY_MESSAGE");
            if (content->get_string().size() > kMaxContent) return refuse("El mensaje es demasiado largo.", "TOO_LARGE");
            NewMessage msg{*room, *me, std::string(content->get_string()), id_field(p, "parent_message_id"),
                           client_extra(p)};
            if (json::serialize(msg.extra).size() > kMaxExtra) return refuse("El mensaje es demasiado grande.", "TOO_LARGE");

            std::optional<Refusal> refused;
            std::optional<Sent> sent;
            try {
            sent = store::with_write(ctx->s.db, [&](store::Connection& c) -> std::optional<Sent> {
                const auto viewer = viewer_of(c, *room, *me);
                if (!viewer.can_write) {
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
                const auto now = store::now_ms();
                const std::string text = msg.content;
                const auto id = insert_message(c, std::move(msg), now);
                after_message_sent(c, *room, *me, id, text, now);
                return Sent{message_record(c, *room, id, *me), participants(c, *room)};
            });
            } catch (const std::exception& e) {
                log::error(std::string("[Chat] send_message failed: ") + e.what());
                return refuse("No se pudo guardar el mensaje. Inténtalo de nuevo.", "SERVER_ERROR");
            }
            if (!sent) return refuse(refused->message, refused->code);
            ctx->s.notify_events();

            sock->emit("message_confirmed", json::array{json::object{{"tempId", temp_id}, {"realMessage", sent->record}}});
            ctx->deliver(sent->participants, "receive_message", sent->record);
            if (ack) ack(json::array{json::object{{"success", true}, {"message", sent->record}}});
        }));

        socket->on("join_room", guarded("join_room", [ctx](const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
            const auto answer = [&](bool ok, std::string_view message) {
                if (!ok) log::debug("chat", "join_room refused for socket " + sock->id() + ": " + std::string(message));
                if (ack) ack(json::array{json::object{{"success", ok}, {"message", message}}});
            };
            const auto me = sock->user_id();
            if (!me) return answer(false, "Inicia sesión para entrar en la conversación.");
            if (m.args.empty() || !m.args[0].is_string()) return answer(false, "Falta el nombre de la sala.");
            const auto room = parse_room(m.args[0].get_string());
            if (!room) return answer(false, "Sala desconocida.");
            const bool member = store::with_connection(ctx->s.db, [&](store::Connection& c) {
                return viewer_of(c, *room, *me).can_write;
            });
            if (!member) return answer(false, "No participas en esta conversación.");
            sock->join(room->key);
            answer(true, "");
        }));

        socket->on("leave_room", [](const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
            if (!m.args.empty() && m.args[0].is_string()) sock->leave(std::string(m.args[0].get_string()));
            if (ack) ack(json::array{json::object{{"success", true}}});
        });
    });
}

}  // namespace zn::features::chat
