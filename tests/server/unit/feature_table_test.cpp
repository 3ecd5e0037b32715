// The table of server features: every feature folder is in it once, and the schema migrations keep
// their ids and their order. A database keeps the ids it applied forever: renaming one would run it
// again, and a fresh database is built in this order. A new migration is added to the end of its
// feature's list and to kMigrationOrder below.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "features/features.hpp"

namespace zn::features {
namespace {

const std::vector<std::string> kMigrationOrder = {
    "outbox/0001_create",
    "users/0001_create",
    "users/0002_session_generation",
    "users/0003_username_skeleton",
    "moderation/0001_sanctions_appeals",
    "moderation/0002_rules_cases_reports",
    "auth/0001_codes",
    "badges/0001_create",
    "missions/0001_create",
    "apps/0001_create",
    "notifications/0001_create",
    "social/0001_follows",
    "presence/0001_create",
    "presence/0002_connections",
    "groups/0001_create",
    "chat/0001_create",
    "chat/0002_sent_ids",
    "posts/0001_create",
};

TEST(FeatureTable, MigrationIdsAreUniqueAndKeepTheirOrder) {
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (const auto& m : all_migrations()) {
        EXPECT_TRUE(seen.insert(m.id).second) << "duplicate migration id " << m.id;
        ids.push_back(m.id);
    }
    EXPECT_EQ(ids, kMigrationOrder);
}

TEST(FeatureTable, EachFeatureNamesItsMigrationsAfterItselfInAscendingOrder) {
    for (const auto& f : all_features()) {
        if (!f.migrations) continue;
        std::string previous;
        for (const auto& m : f.migrations()) {
            const std::string prefix = std::string(f.name) + "/";
            EXPECT_TRUE(m.id.starts_with(prefix)) << m.id << " belongs to " << f.name;
            EXPECT_GT(m.id, previous) << m.id << " comes after " << previous;
            previous = m.id;
        }
    }
}

TEST(FeatureTable, EveryFeatureFolderIsListedOnce) {
    std::set<std::string> names;
    for (const auto& f : all_features()) EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZN_REPO_DIR) / "server/src/features"))
        if (entry.is_directory())
            EXPECT_TRUE(names.contains(entry.path().filename().string()))
                << entry.path().filename() << " is a feature folder missing from the table";
}

}  // namespace
}  // namespace zn::features
