/*
 * Implements the ban lookup shared by the REST and realtime suspension gates. CurrentBans::of
 * caches the database answer per user and database generation, and checks the clock on every call,
 * so a temporary ban expires with no write. Both gates hold the same CurrentBans through a
 * shared_ptr.
 */
#include "features/moderation/gate.hpp"

#include <algorithm>

#include "features/signed_in.hpp"
#include "http/response.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {

std::optional<Ban> CurrentBans::of(std::int64_t user_id, std::uint64_t generation) {
    // Zero means the caller has no request generation, so the current one is read from the
    // database.
    if (generation == 0) generation = s_.db.change_generation();
    const auto now = store::now_ms();
    auto ban = cache_.get(user_id, generation);
    if (!ban) {
        ban = store::with_connection(s_.db, [&](store::Connection& c) { return active_ban(c, user_id, now); });
        // A "no ban" answer is cached too, as an empty optional inside the cache entry.
        cache_.put(user_id, generation, *ban);
    }
    // The end is re-checked against now, e.g. a ban ending at 1000 is returned at 950 but not at
    // 1000.
    if (*ban && ((*ban)->permanent || ((*ban)->ends_at && *(*ban)->ends_at > now))) return *ban;
    return std::nullopt;
}

http::Middleware suspension_gate(const Services& s, std::shared_ptr<CurrentBans> bans) {
    return [&s, bans](http::Request& req, const http::Next& next) {
        if (const auto ban = bans->of(user_id_of(req), request_generation(s, req)))
            throw http::Error(403, kBannedMessage, "BANNED", banned_body(*ban));
        return next(req);
    };
}

RealtimeGate realtime_suspension_gate(std::shared_ptr<CurrentBans> bans) {
    return [bans](const RealtimeRequest& r) -> std::optional<Refusal> {
        // Events with no actor (0), and those in kAllowedWhileSuspended, pass without a lookup.
        if (r.actor == 0 || std::ranges::find(kAllowedWhileSuspended, r.event) != kAllowedWhileSuspended.end())
            return std::nullopt;
        if (bans->of(r.actor)) return Refusal{kBannedMessage, "BANNED"};
        return std::nullopt;
    };
}

}  // namespace zn::features::moderation
