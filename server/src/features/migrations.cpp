/*
 * Collects the schema migrations of the listed features into one list for the store to run.
 */
#include "features/apps/catalogue.hpp"
#include "features/auth/codes.hpp"
#include "features/badges/badges.hpp"
#include "features/chat/store.hpp"
#include "features/features.hpp"
#include "features/groups/groups.hpp"
#include "features/missions/missions.hpp"
#include "features/moderation/sanctions.hpp"
#include "features/notifications/notifications.hpp"
#include "features/presence/status.hpp"
#include "features/social/follows.hpp"
#include "features/users/users.hpp"
#include "store/event_outbox.hpp"

namespace zn::features {

std::vector<store::Migration> all_migrations() {
    std::vector<store::Migration> all;
    // Parts are appended in this order, outbox and users first. user_missions references users, so
    // the missions part must come after the users part.
    for (auto part : {store::event_outbox_migrations(), users::migrations(), auth::code_migrations(),
                      moderation::migrations(), social::migrations(), notifications::migrations(),
                      presence::migrations(), apps::migrations(), missions::migrations(), badges::migrations(),
                      groups::migrations(), chat::migrations()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace zn::features
