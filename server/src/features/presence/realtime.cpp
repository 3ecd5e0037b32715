/*
 * Registers the presence tracker and the "update_current_app" realtime handler. A report is
 * resolved against the application catalogue, stored with a history line in one write transaction,
 * and then announced to friends through the tracker. The tracker is also hooked into every
 * successful socket authentication.
 */
#include "features/presence/realtime.hpp"

#include <boost/json.hpp>

#include "config/log.hpp"
#include "features/apps/catalogue.hpp"
#include "features/apps/registration.hpp"
#include "features/auth/routes.hpp"
#include "features/presence/status.hpp"
#include "features/presence/tracker.hpp"
#include "http/params.hpp"
#include "http/response.hpp"
#include "sio/server.hpp"
#include "store/time.hpp"

namespace zn::features::presence {
namespace json = boost::json;

namespace {

// The report as it will be stored; nullopt for "no application". Throws http::Error for an invalid id.
std::optional<CurrentApp> resolve_report(const Services& s, const json::object& report) {
    const auto package = http::text_field(report, "package");
    // An empty package clears the current application.
    if (package.empty()) return std::nullopt;
    const auto id = apps::clean_app_id(package);
    if (!id) throw http::Error(400, "El identificador de la aplicación no es válido.", "INVALID_APP_ID");
    const std::string name = apps::clean_app_name(http::text_field(report, "name"));

    auto entry = store::with_read(s.db, [&](store::Connection& c) { return apps::find_app(c, *id); });
    const auto icon = http::text_field(report, "icon");
    // Auto-registration is tried only for an unknown application or one without an icon, and only
    // with a PNG data URL. A refused icon is logged, and the report goes on with the entry found
    // before, if any.
    if ((!entry || entry->at("icon_url").is_null()) && icon.starts_with("data:image/png;base64,")) {
        try {
            entry = apps::auto_register(s, *id, name, icon);
        } catch (const http::Error& e) {
            log::debug("realtime", "presence: icon of " + *id + " refused: " + e.what());
        }
    }
    CurrentApp app;
    app.package = *id;
    // The name falls back from the client's cleaned name to the catalogue's name, then to the id
    // itself.
    app.name = !name.empty() ? name : entry ? std::string(entry->at("app_name").as_string()) : *id;
    if (entry && entry->at("icon_url").is_string()) app.icon = std::string(entry->at("icon_url").as_string());
    return app;
}

}  // namespace

void install(FeatureContext& ctx) {
    const auto& s = ctx.services;
    const auto grace = std::chrono::milliseconds(s.config.integer("presence.offline_grace_ms"));
    // The tracker is shared: the handler and the auth hook capture it, which keeps it alive while
    // they exist.
    auto tracker = std::make_shared<Tracker>(s, ctx.io, grace);
    tracker->start_heartbeat();

    RealtimeRules rules;
    rules.not_signed_in = {"Sin sesión: envía \"authenticate\" primero.", "NOT_AUTHENTICATED"};
    rules.bad_payload = {"Falta el informe de la aplicación.", "INVALID_REPORT"};
    ctx.realtime.on("update_current_app", rules, [&s, tracker](RealtimeRequest& r) {
        const auto app = resolve_report(s, r.payload);  // an invalid id is refused with its http::Error
        const auto now = store::now_ms();
        // The current app and the history line are written in one transaction; friends are told
        // only after it, so the event they get reads the stored state.
        store::with_write(s.db, [&](store::Connection& c) {
            set_current_app(c, r.actor, app, now);
            if (app) apps::record_history(c, r.actor, app->package, app->name, now);
        });
        tracker->announce(r.actor);
        r.reply({{"message", ""}});
    });

    ctx.hooks.get<auth::AuthenticatedHooks>()->hooks.push_back(
        [tracker](const sio::SocketRef& socket, std::int64_t user_id) { tracker->socket_authenticated(socket, user_id); });
}

}  // namespace zn::features::presence
