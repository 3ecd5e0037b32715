#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/auth/middleware.hpp"
#include "features/auth/routes.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"

namespace zn::features::auth {
namespace json = boost::json;

// "authenticate" (token, connection type) binds the socket to the token's user; (token) alone on a
// socket that already declared its type keeps that type. Repeating it is harmless. A suspended user
// is bound like anyone else (the ban screen listens for its appeal), and nothing is sent to them
// merely because they connected. A client that passes an acknowledgement gets {success, userId} or
// the refusal answer of every realtime event. The hooks run after the binding, before the
// acknowledgement.
void install_realtime(const Services& s, sio::Server& io, RealtimeHandlers& realtime,
                      std::shared_ptr<const AuthenticatedHooks> on_authenticated) {
    RealtimeRules rules;
    rules.anonymous = true;
    rules.payload = PayloadShape::text;
    rules.bad_payload = {"Falta el token de sesión.", "NO_TOKEN"};
    realtime.on("authenticate", rules, [&s, &io, hooks = std::move(on_authenticated)](RealtimeRequest& r) {
        const auto& args = r.message.args;
        const auto v = s.tokens->verify(args[0].as_string(), store::now_ms() / 1000);
        const auto account = v.claims ? store::with_connection(s.db, [&](store::Connection& c) {
            return session_account(c, v.claims->user_id);
        }) : std::nullopt;
        if (!account) return r.refuse({"La sesión no es válida.", "INVALID_TOKEN"});
        if (account->session_generation != v.claims->session_generation)
            return r.refuse({kSessionEnded, "SESSION_ENDED"});

        if (args.size() > 1 && args[1].is_string()) r.socket->set_connection_type(std::string(args[1].as_string()));
        io.bind_user(r.socket, v.claims->user_id);
        log::debug("auth", "socket " + r.socket->id() + " is user " + std::to_string(v.claims->user_id) + " (" +
                               r.socket->connection_type() + ")");
        for (const auto& hook : hooks->hooks) hook(r.socket, v.claims->user_id);
        r.reply({{"userId", v.claims->user_id}});
    });
}

}  // namespace zn::features::auth
