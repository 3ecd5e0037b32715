#pragma once
// Tells later features when a user's suspension starts or ends, whoever caused the change (an
// operator command, a moderator, an appeal decision) and when a temporary one runs out. Changes are
// heard through the event outbox ("account_suspended", "restriction_updated", "appeal_resolved"),
// so a listener runs before the event reaches the user's sockets.
#include <cstdint>
#include <functional>
#include <vector>

#include "features/feature.hpp"
#include "features/moderation/gate.hpp"

namespace zn::features::moderation {

// Filled by later features through FeatureContext::hooks. `suspended` is the state now; a listener
// may hear the same state twice.
struct SuspensionListeners {
    std::vector<std::function<void(std::int64_t user_id, bool suspended)>> listeners;
};

void watch_suspensions(FeatureContext& ctx);

}  // namespace zn::features::moderation
