/*
 * Turns a total XP count into a level by paying each level's cost in turn and keeping what is left
 * over.
 */
#include "features/users/levels.hpp"

namespace zn::features::users {

LevelInfo level_for_xp(std::int64_t total_xp) {
    LevelInfo info;
    std::int64_t left = total_xp < 0 ? 0 : total_xp;
    // 3500 XP pays 1000 (level 2, next 2000), then 2000 (level 3, next 3000); 500 remain, so
    // level_percent gives 500 * 100 / 3000 = 16.
    while (left >= info.xp_for_next) {
        left -= info.xp_for_next;
        ++info.level;
        info.xp_for_next = 1000 * info.level;
    }
    info.current_xp = left;
    return info;
}

std::int64_t level_percent(std::int64_t total_xp) {
    const auto info = level_for_xp(total_xp);
    return info.current_xp * 100 / info.xp_for_next;
}

}  // namespace zn::features::users
