/*
 * Applies the rules now in force: may_see passes only posts without a community, nobody
 * administers a community, and every community destination is refused with 400.
 */
#include "features/posts/visibility.hpp"

#include "http/response.hpp"

namespace zn::features::posts {

bool may_see(store::Connection&, std::int64_t, std::optional<std::int64_t> community_id) {
    return !community_id;
}

// The viewer's parameter number is spliced in: 3 gives "(p.community_id IS NULL OR p.user_id =
// $3)".
std::string visible_condition(int viewer_param) {
    return "(p.community_id IS NULL OR p.user_id = $" + std::to_string(viewer_param) + ")";
}

bool administers(store::Connection&, std::int64_t, std::optional<std::int64_t>) { return false; }

void check_destination(store::Connection&, std::int64_t, std::int64_t) {
    throw http::Error(400, "Las comunidades aún no están disponibles: publica en tu perfil.", "COMMUNITY_UNAVAILABLE");
}

}  // namespace zn::features::posts
