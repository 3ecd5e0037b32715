#include "features/moderation/gate.hpp"

#include "features/signed_in.hpp"
#include "features/moderation/sanctions.hpp"
#include "store/generation_cache.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {

http::Middleware suspension_gate(const Services& s) {
    // The latest suspension of each user who made a request (or none), valid while the database has
    // not changed. A temporary one is checked against the clock on every use: it ends without a write.
    auto bans = std::make_shared<store::GenerationCache<std::optional<Ban>>>();
    return [&s, bans](http::Request& req, const http::Next& next) {
        const auto user_id = user_id_of(req);
        const auto generation = request_generation(s, req);
        const auto now = store::now_ms();
        auto ban = bans->get(user_id, generation);
        if (!ban) {
            ban = store::with_connection(s.db, [&](store::Connection& c) { return active_ban(c, user_id, now); });
            bans->put(user_id, generation, *ban);
        }
        if (*ban && ((*ban)->permanent || ((*ban)->ends_at && *(*ban)->ends_at > now)))
            throw http::Error(403, kBannedMessage, "BANNED", banned_body(**ban));
        return next(req);
    };
}

}  // namespace zn::features::moderation
