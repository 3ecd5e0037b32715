#include "features/features.hpp"

#include "features/apps/routes.hpp"
#include "features/auth/middleware.hpp"
#include "features/auth/routes.hpp"
#include "features/badges/routes.hpp"
#include "features/chat/routes.hpp"
#include "features/groups/routes.hpp"
#include "features/moderation/gate.hpp"
#include "features/missions/routes.hpp"
#include "features/moderation/routes.hpp"
#include "features/notifications/routes.hpp"
#include "features/presence/realtime.hpp"
#include "features/social/routes.hpp"
#include "features/users/routes.hpp"

namespace zn::features {

std::vector<http::Middleware> signed_in_guards(const Services& s) {
    return {auth::require_auth(s), moderation::suspension_gate(s)};
}

void install_all(const Services& s, http::Router& router, sio::Server& io) {
    auth::install_routes(s, router);
    auth::install_realtime(s, io, {presence::install_realtime(s, io)});
    users::install_routes(s, router, signed_in_guards(s));
    moderation::install_routes(s, router);
    social::install_routes(s, router, signed_in_guards(s));
    notifications::install_routes(s, router, signed_in_guards(s));
    missions::install_routes(s, router, signed_in_guards(s));
    badges::install_routes(s, router, signed_in_guards(s));
    apps::install_routes(s, router, signed_in_guards(s));
    chat::install(s, router, io, signed_in_guards(s));
    groups::install_routes(s, router, io, signed_in_guards(s));
}

}  // namespace zn::features
