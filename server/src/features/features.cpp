/*
 * Lists every feature and wires all of them onto the server. all_migrations gathers each feature's
 * schema changes in table order. install_all builds the shared guards, route table, realtime
 * handlers and hooks, then runs each install function in table order. It then adds the dev route
 * listing and returns an observer that passes each outbox event to every observer the features
 * registered.
 */
#include "features/features.hpp"

#include "features/apps/catalogue.hpp"
#include "features/apps/routes.hpp"
#include "features/auth/codes.hpp"
#include "features/auth/middleware.hpp"
#include "features/auth/routes.hpp"
#include "features/badges/badges.hpp"
#include "features/badges/routes.hpp"
#include "features/chat/routes.hpp"
#include "features/chat/store.hpp"
#include "features/groups/groups.hpp"
#include "features/groups/routes.hpp"
#include "features/missions/missions.hpp"
#include "features/missions/routes.hpp"
#include "features/moderation/gate.hpp"
#include "features/moderation/routes.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/notifications/notifications.hpp"
#include "features/notifications/routes.hpp"
#include "features/posts/posts.hpp"
#include "features/presence/realtime.hpp"
#include "features/presence/status.hpp"
#include "features/profiles/routes.hpp"
#include "features/social/follows.hpp"
#include "features/social/routes.hpp"
#include "features/users/routes.hpp"
#include "features/users/users.hpp"
#include "features/outbox_observers.hpp"
#include "http/response.hpp"
#include "store/event_outbox.hpp"

#include <boost/json.hpp>

namespace zn::features {
namespace json = boost::json;

std::span<const Feature> all_features() {
    // Row order is dependency order, so moving a row can run a feature's migrations or install
    // before those of a feature it uses.
    static const Feature table[] = {
        {"outbox", store::event_outbox_migrations, nullptr},
        {"users", users::migrations, users::install},
        {"moderation", moderation::migrations, moderation::install},
        {"auth", auth::code_migrations, auth::install},
        {"badges", badges::migrations, badges::install},
        {"missions", missions::migrations, missions::install},
        {"apps", apps::migrations, apps::install},
        {"notifications", notifications::migrations, notifications::install},
        {"social", social::migrations, social::install},
        {"presence", presence::migrations, presence::install},
        {"profiles", nullptr, profiles::install},
        {"groups", groups::migrations, groups::install},
        {"chat", chat::migrations, chat::install},
        {"posts", posts::migrations, posts::install},
    };
    return table;
}

std::vector<store::Migration> all_migrations() {
    std::vector<store::Migration> all;
    // Rows with a null migrations pointer are skipped here (profiles), and rows with a null
    // install pointer are skipped in install_all (outbox).
    for (const auto& f : all_features())
        if (f.migrations)
            for (auto& m : f.migrations()) all.push_back(std::move(m));
    return all;
}

namespace {

// In --dev only: GET /app/api/dev/routes answers {routes: [{method, path}], events: [...]}, every
// REST route and realtime event the features handle (the authorisation matrix test reads it).
// Added after every feature, so the lists are complete.
void add_route_listing(const Services& s, RouteTable& table, const RealtimeHandlers& realtime) {
    if (!s.config.flag("server.dev")) return;
    constexpr const char* kPath = "/app/api/dev/routes";
    json::array routes, events;
    for (const auto& [method, path] : table.routes()) routes.push_back(json::object{{"method", method}, {"path", path}});
    // The listing's own route is not in the table yet when routes() is read, because it is added
    // only below, so it is appended by hand.
    routes.push_back(json::object{{"method", "GET"}, {"path", kPath}});
    for (const auto& event : realtime.events()) events.emplace_back(event);
    // The response is built once at install time and captured in the handler, so every request
    // gets the same listing.
    const auto body = http::json_ok({{"routes", std::move(routes)}, {"events", std::move(events)}});
    table.add("GET", kPath, [body](http::Request&) { return body; });
}

}  // namespace

OutboxObserver install_all(const Services& s, http::Router& router, sio::Server& io) {
    // The suspension gates of every route and every event: one record of the suspensions in force.
    auto bans = std::make_shared<moderation::CurrentBans>(s);
    // Both lists start with require_auth, but only signed_in adds the suspension gate, so routes
    // built on signed_in_even_suspended stay reachable during a ban.
    const Guards guards{{auth::require_auth(s), moderation::suspension_gate(s, bans)}, {auth::require_auth(s)}};
    RouteTable routes(router);
    RealtimeHandlers realtime(io);
    // Realtime events are checked against the same CurrentBans record as the HTTP gate, so both
    // agree on who is suspended.
    realtime.add_gate(moderation::realtime_suspension_gate(bans));
    Hooks hooks;
    FeatureContext ctx{s, routes, io, realtime, guards, hooks};
    for (const auto& f : all_features())
        if (f.install) f.install(ctx);
    add_route_listing(s, routes, realtime);
    // The lambda captures the observers record taken from hooks, not hooks itself, because hooks
    // is a local that ends when install_all returns.
    return [observers = hooks.get<OutboxObservers>()](std::int64_t user_id, std::string_view event) {
        for (const auto& observe : observers->observers) observe(user_id, event);
    };
}

}  // namespace zn::features
