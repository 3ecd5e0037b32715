#pragma once
// The suspension gates. A suspended account gets code "BANNED" everywhere but on the ban screen's
// own calls:
//  - REST: suspension_gate, placed after auth::require_auth on every route a suspended account may
//    not use, answers 403 with `permanent`, `reason` and `bannedUntil`;
//  - realtime: realtime_suspension_gate (RealtimeHandlers::add_gate) refuses every event of a
//    suspended account but those of kAllowedWhileSuspended.
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "features/moderation/sanctions.hpp"
#include "features/realtime_handler.hpp"
#include "features/services.hpp"
#include "http/router.hpp"
#include "store/generation_cache.hpp"

namespace zn::features::moderation {

// The ban screen keeps its connection: it authenticates, then only listens ("appeal_resolved",
// "restriction_updated").
inline constexpr std::array<std::string_view, 1> kAllowedWhileSuspended = {"authenticate"};

// The suspension in force for a user, read from the database once per database change (a
// temporary one is checked against the clock on every use: it ends without a write).
class CurrentBans {
public:
    explicit CurrentBans(const Services& s) : s_(s) {}
    // `generation`: the request's database generation (features::request_generation), or 0 to read it.
    std::optional<Ban> of(std::int64_t user_id, std::uint64_t generation = 0);

private:
    const Services& s_;
    store::GenerationCache<std::optional<Ban>> cache_;
};

http::Middleware suspension_gate(const Services& s, std::shared_ptr<CurrentBans> bans);
RealtimeGate realtime_suspension_gate(std::shared_ptr<CurrentBans> bans);

}  // namespace zn::features::moderation
