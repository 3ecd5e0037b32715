/*
 * Lists the users a member may add to a group, taken from social::friend_ids. It gives them as a
 * set for membership checks and as JSON entries for the picker.
 */
#include "features/groups/recruitable.hpp"

#include <boost/json.hpp>

#include "features/social/follows.hpp"

namespace zn::features::groups {
namespace json = boost::json;

std::set<std::int64_t> recruitable_ids(store::Connection& c, std::int64_t user_id) {
    const auto ids = social::friend_ids(c, user_id);
    return {ids.begin(), ids.end()};
}

json::array recruitable_members(store::Connection& c, std::int64_t user_id) {
    json::array out;
    // An id with no users row is skipped. Here is_bot_entity is always false.
    for (const auto id : social::friend_ids(c, user_id)) {
        const auto r = c.exec("SELECT id, username, profile_pic_url FROM users WHERE id = $1", id);
        if (r.empty()) continue;
        out.push_back(json::object{{"id", id},
                                   {"username", r.first().text("username")},
                                   {"profile_pic_url", r.first().text("profile_pic_url")},
                                   {"is_bot_entity", false}});
    }
    // Sorted by username with a plain string comparison, so the order is bytewise and
    // case-sensitive.
    std::sort(out.begin(), out.end(), [](const json::value& a, const json::value& b) {
        return a.at("username").as_string() < b.at("username").as_string();
    });
    return out;
}

}  // namespace zn::features::groups
