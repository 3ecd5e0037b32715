/*
 * Re-checks a user's suspension each time the outbox relay reports one of the three suspension
 * events for that user, and passes the resulting state to every registered suspension listener. A
 * temporary ban schedules its own re-check for the moment it runs out, so listeners also hear
 * about an end that no write announces.
 */
#include "features/moderation/suspension_watch.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "features/outbox_observers.hpp"
#include "store/time.hpp"

namespace zn::features::moderation {
namespace {
constexpr std::array<std::string_view, 3> kSuspensionEvents = {"account_suspended", "restriction_updated",
                                                               "appeal_resolved"};
}  // namespace

void watch_suspensions(FeatureContext& ctx) {
    const auto& s = ctx.services;
    auto bans = std::make_shared<CurrentBans>(s);
    auto listeners = ctx.hooks.get<SuspensionListeners>();
    auto check = std::make_shared<std::function<void(std::int64_t)>>();
    *check = [&s, bans, listeners, weak = std::weak_ptr(check)](std::int64_t user_id) {
        const auto ban = bans->of(user_id);
        for (const auto& listener : listeners->listeners) listener(user_id, ban.has_value());
        // A temporary suspension ends without a write: look again when it runs out.
        if (ban && !ban->permanent && ban->ends_at && s.run_later) {
            // Waits one second past the end so the re-check finds the ban over; an end already in
            // the past gives a 1000 ms wait.
            const auto wait = std::max<std::int64_t>(*ban->ends_at - store::now_ms(), 0) + 1000;
            s.run_later(std::chrono::milliseconds(wait), [weak, user_id] {
                if (auto again = weak.lock()) (*again)(user_id);
            });
        }
    };
    ctx.hooks.get<OutboxObservers>()->observers.push_back([check](std::int64_t user_id, std::string_view event) {
        if (std::ranges::find(kSuspensionEvents, event) != kSuspensionEvents.end()) (*check)(user_id);
    });
    // The function lives as long as the observer that holds it (the server's lifetime).
}

}  // namespace zn::features::moderation
