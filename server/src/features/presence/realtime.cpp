#include "features/presence/realtime.hpp"

#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/apps/catalogue.hpp"
#include "features/apps/registration.hpp"
#include "features/presence/status.hpp"
#include "features/presence/tracker.hpp"
#include "http/response.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"

namespace zn::features::presence {
namespace json = boost::json;

namespace {

std::string_view text_of(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

// The report as it will be stored; nullopt for "no application". Throws http::Error for an invalid id.
std::optional<CurrentApp> resolve_report(const Services& s, const json::object& report) {
    const auto package = text_of(report, "package");
    if (package.empty()) return std::nullopt;
    const auto id = apps::clean_app_id(package);
    if (!id) throw http::Error(400, "El identificador de la aplicación no es válido.", "INVALID_APP_ID");
    const std::string name = apps::clean_app_name(text_of(report, "name"));

    auto entry = store::with_read(s.db, [&](store::Connection& c) { return apps::find_app(c, *id); });
    const auto icon = text_of(report, "icon");
    if ((!entry || entry->at("icon_url").is_null()) && icon.starts_with("data:image/png;base64,")) {
        try {
            entry = apps::auto_register(s, *id, name, icon);
        } catch (const http::Error& e) {
            log::debug("realtime", "presence: icon of " + *id + " refused: " + e.what());
        }
    }
    CurrentApp app;
    app.package = *id;
    app.name = !name.empty() ? name : entry ? std::string(entry->at("app_name").as_string()) : *id;
    if (entry && entry->at("icon_url").is_string()) app.icon = std::string(entry->at("icon_url").as_string());
    return app;
}

}  // namespace

auth::AuthenticatedHook install_realtime(const Services& s, sio::Server& io) {
    const auto grace = std::chrono::milliseconds(s.config.integer("presence.offline_grace_ms"));
    auto tracker = std::make_shared<Tracker>(s, io, grace);

    io.of("/").on_connection([&s, tracker](const sio::SocketRef& socket) {
        socket->on("update_current_app", [&s, tracker](const sio::SocketRef& sock, sio::Message& m, const sio::Ack& ack) {
            const auto user = sock->user_id();
            auto answer = [&](bool ok, std::string_view message) {
                if (ack) ack(json::array{json::object{{"success", ok}, {"message", message}}});
            };
            if (!user) return answer(false, "Sin sesión: envía \"authenticate\" primero.");
            if (m.args.empty() || !m.args[0].is_object()) return answer(false, "Falta el informe de la aplicación.");
            std::optional<CurrentApp> app;
            try {
                app = resolve_report(s, m.args[0].as_object());
            } catch (const http::Error& e) {
                return answer(false, e.what());
            }
            const auto now = store::now_ms();
            store::with_write(s.db, [&](store::Connection& c) {
                set_current_app(c, *user, app, now);
                if (app) apps::record_history(c, *user, app->package, app->name, now);
            });
            tracker->announce(*user);
            answer(true, "");
        });
    });

    return [tracker](const sio::SocketRef& socket, std::int64_t user_id) {
        tracker->socket_authenticated(socket, user_id);
    };
}

}  // namespace zn::features::presence
