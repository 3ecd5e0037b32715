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
#include "features/presence/realtime.hpp"
#include "features/presence/status.hpp"
#include "features/profiles/routes.hpp"
#include "features/social/follows.hpp"
#include "features/social/routes.hpp"
#include "features/users/routes.hpp"
#include "features/users/users.hpp"
#include "store/event_outbox.hpp"

namespace zn::features {

std::span<const Feature> all_features() {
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
    };
    return table;
}

std::vector<store::Migration> all_migrations() {
    std::vector<store::Migration> all;
    for (const auto& f : all_features())
        if (f.migrations)
            for (auto& m : f.migrations()) all.push_back(std::move(m));
    return all;
}

void install_all(const Services& s, http::Router& router, sio::Server& io) {
    const Guards guards{{auth::require_auth(s), moderation::suspension_gate(s)}, {auth::require_auth(s)}};
    RealtimeHandlers realtime(io);
    Hooks hooks;
    FeatureContext ctx{s, router, io, realtime, guards, hooks};
    for (const auto& f : all_features())
        if (f.install) f.install(ctx);
}

}  // namespace zn::features
