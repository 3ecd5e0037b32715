#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/auth/routes.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"

namespace zn::features::auth {
namespace json = boost::json;

// "authenticate" (token, connection type) binds the socket to the token's user; (token) alone on a
// socket that already declared its type keeps that type. Repeating it is harmless. A suspended user
// is bound like anyone else (the ban screen listens for its appeal), and nothing is sent to them
// merely because they connected. A client that passes an acknowledgement gets {success, userId} or
// {success:false, message}. The hooks run after the binding, before the acknowledgement.
void install_realtime(const Services& s, sio::Server& io, std::vector<AuthenticatedHook> on_authenticated) {
    auto hooks = std::make_shared<const std::vector<AuthenticatedHook>>(std::move(on_authenticated));
    io.of("/").on_connection([&s, &io, hooks](const sio::SocketRef& socket) {
        socket->on("authenticate", [&s, &io, hooks](const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
            auto refuse = [&](std::string_view message) {
                log::debug("auth", "socket " + sock->id() + " not authenticated: " + std::string(message));
                if (ack) ack(json::array{json::object{{"success", false}, {"message", message}}});
            };
            if (m.args.empty() || !m.args[0].is_string()) return refuse("Falta el token de sesión.");
            const auto v = s.tokens->verify(m.args[0].as_string(), store::now_ms() / 1000);
            if (!v.claims) return refuse("La sesión no es válida.");
            const bool exists = store::with_connection(s.db, [&](store::Connection& c) {
                return !c.exec("SELECT 1 FROM users WHERE id = $1", v.claims->user_id).empty();
            });
            if (!exists) return refuse("La sesión no es válida.");

            if (m.args.size() > 1 && m.args[1].is_string()) sock->set_connection_type(std::string(m.args[1].as_string()));
            io.bind_user(sock, v.claims->user_id);
            log::debug("auth", "socket " + sock->id() + " is user " + std::to_string(v.claims->user_id) + " (" +
                                   sock->connection_type() + ")");
            for (const auto& hook : *hooks) hook(sock, v.claims->user_id);
            if (ack) ack(json::array{json::object{{"success", true}, {"userId", v.claims->user_id}}});
        });
    });
}

}  // namespace zn::features::auth
