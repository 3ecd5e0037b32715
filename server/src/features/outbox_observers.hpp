#pragma once
// Features that react to a realtime event of the event outbox (store/event_outbox.hpp) add an
// observer here through FeatureContext::hooks; the outbox relay calls every observer for each event
// written to one user, before the event reaches that user's sockets. The change that wrote the event
// may come from this process or another (the operator command): this is the one place where the
// running server hears of it.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zn::features {

using OutboxObserver = std::function<void(std::int64_t user_id, std::string_view event)>;

struct OutboxObservers {
    std::vector<OutboxObserver> observers;
};

}  // namespace zn::features
