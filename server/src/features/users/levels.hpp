#pragma once
// Levels from total experience points: level 1 needs 1000 XP to reach level 2 and every further
// level needs 1000 more than the one before (1000, 2000, 3000, ...).
#include <cstdint>

namespace zn::features::users {

struct LevelInfo {
    std::int64_t level = 1;
    std::int64_t current_xp = 0;       // XP gathered inside the current level
    std::int64_t xp_for_next = 1000;   // what the current level needs in all
};

LevelInfo level_for_xp(std::int64_t total_xp);

// Percent of the current level done (0-100).
std::int64_t level_percent(std::int64_t total_xp);

}  // namespace zn::features::users
