#pragma once
// Who a user may add to a group: their friends (users they follow and who follow them back).
#include <boost/json/array.hpp>

#include <cstdint>
#include <set>

#include "store/database.hpp"

namespace zn::features::groups {

std::set<std::int64_t> recruitable_ids(store::Connection& c, std::int64_t user_id);
// {id, username, profile_pic_url, is_bot_entity} of each, by name.
boost::json::array recruitable_members(store::Connection& c, std::int64_t user_id);

}  // namespace zn::features::groups
