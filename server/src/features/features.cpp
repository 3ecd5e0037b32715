#include "features/features.hpp"

#include "features/auth/codes.hpp"
#include "features/auth/middleware.hpp"
#include "features/auth/routes.hpp"
#include "features/moderation/gate.hpp"
#include "features/moderation/routes.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/users/routes.hpp"
#include "features/users/users.hpp"
#include "store/event_outbox.hpp"

namespace zn::features {

std::vector<store::Migration> all_migrations() {
    std::vector<store::Migration> all;
    for (auto part : {store::event_outbox_migrations(), users::migrations(), auth::code_migrations(),
                      moderation::migrations()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<http::Middleware> signed_in_guards(const Services& s) {
    return {auth::require_auth(s), moderation::suspension_gate(s)};
}

void install_all(const Services& s, http::Router& router, sio::Server& io) {
    auth::install_routes(s, router);
    auth::install_realtime(s, io);
    users::install_routes(s, router, signed_in_guards(s));
    moderation::install_routes(s, router);
}

}  // namespace zn::features
