/*
 * Builds the two JSON answers the profiles routes send: one user's public profile as a given
 * viewer sees it, and the viewer's friends with their presence. public_profile starts from a fixed
 * list of keys copied out of the users record, then adds follow counts, the optional posts hook,
 * badges, the viewer's follow state in both directions and the presence fields.
 * friends_with_status gets everything from one joined query.
 */
#include "features/profiles/profile.hpp"

#include <boost/json.hpp>

#include "features/badges/badges.hpp"
#include "features/presence/status.hpp"
#include "features/social/follows.hpp"
#include "features/users/users.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::profiles {
namespace json = boost::json;

json::object public_profile(store::Connection& c, std::int64_t viewer_id, std::int64_t user_id,
                           const ProfileCounts& counts) {
    const auto row = users::find_by_id(c, user_id);
    if (!row) throw http::Error(404, "El usuario no existe.", "USER_NOT_FOUND");
    // The full record is read, but only the listed keys are copied below, so any other field
    // user_record carries stays out of the public answer; record.at throws if one of these keys is
    // absent.
    const json::object record = users::user_record(*row);
    json::object o;
    for (auto key : {"id", "username", "profile_pic_url", "cover_pic_url", "equipped_frame", "bio", "bio_bg_url",
                     "level", "gender", "age", "social_links", "profile_music"})
        o[key] = record.at(key);
    const auto follows = social::follow_counts(c, user_id);
    // An empty posts hook gives 0 instead of failing, so profiles still work when no feature fills
    // it.
    o["post_count"] = counts.posts ? counts.posts(c, user_id) : 0;
    o["followers_count"] = follows.followers;
    o["following_count"] = follows.following;
    o["user_badges_data"] = badges::held(c, user_id);
    o["roles"] = json::array();  // roles belong to groups; a global profile has none
    // Both follow flags are false on one's own profile, and the short-circuit skips their queries.
    o["is_followed_by_user"] = viewer_id != user_id && social::is_following(c, viewer_id, user_id);
    o["is_following_you"] = viewer_id != user_id && social::is_following(c, user_id, viewer_id);
    // Presence fields are copied last, so they overwrite any key of the same name set above.
    for (auto& [key, value] : presence::profile_fields(c, user_id)) o[key] = value;
    return o;
}

json::array friends_with_status(store::Connection& c, std::int64_t viewer_id) {
    json::array out;
    // The self-join keeps only mutual follows. The LEFT JOIN keeps friends with no presence row,
    // who get is_online 0 and null presence fields. Online friends sort first, then by
    // username_norm.
    for (const auto& r : c.exec("SELECT u.id, u.username, u.profile_pic_url, u.equipped_frame, "
                                "COALESCE(p.is_online, 0) AS is_online, p.current_app, p.current_app_icon, "
                                "p.last_seen_at FROM follows a JOIN follows b "
                                "ON b.follower_id = a.followee_id AND b.followee_id = a.follower_id "
                                "JOIN users u ON u.id = a.followee_id "
                                "LEFT JOIN user_presence p ON p.user_id = u.id "
                                "WHERE a.follower_id = $1 ORDER BY COALESCE(p.is_online, 0) DESC, u.username_norm",
                                viewer_id)
                             .rows) {
        const bool online = r.integer("is_online") != 0;
        json::object f;
        f["id"] = r.integer("id");
        f["username"] = r.text("username");
        f["profile_pic_url"] = r.text("profile_pic_url");
        f["equipped_frame"] = r.text("equipped_frame");
        f["is_online"] = online;
        auto current = r.opt_text("current_app");
        auto icon = r.opt_text("current_app_icon");
        // An app is reported only while the friend is online; a stored app of an offline friend
        // goes out as null.
        f["current_app"] = online && current ? json::value(json::string(*current)) : json::value(nullptr);
        f["current_app_icon"] = online && icon ? json::value(json::string(*icon)) : json::value(nullptr);
        // last_seen_at is ISO 8601 when stored, null when there is no presence row or no value.
        if (auto seen = r.opt_integer("last_seen_at")) f["last_seen_at"] = store::iso8601(*seen);
        else f["last_seen_at"] = nullptr;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace zn::features::profiles
