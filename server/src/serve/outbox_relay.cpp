#include "serve/outbox_relay.hpp"

#include <boost/asio/post.hpp>
#include <boost/json.hpp>

#include "config/log.hpp"
#include "sio/server.hpp"
#include "store/event_outbox.hpp"
#include "store/time.hpp"

namespace zn::serve {
namespace json = boost::json;

OutboxRelay::OutboxRelay(boost::asio::io_context& io, store::Database& db, sio::Server& sio,
                         std::chrono::milliseconds interval)
    : io_(io), timer_(io), db_(db), sio_(sio), interval_(interval) {}

void OutboxRelay::start() {
    boost::asio::post(io_, [self = shared_from_this()] {
        self->deliver_pending();
        self->schedule();
    });
}

void OutboxRelay::schedule() {
    if (stopped_) return;
    timer_.expires_after(interval_);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
        if (ec || self->stopped_) return;
        self->deliver_pending();
        self->schedule();
    });
}

void OutboxRelay::wake() {
    boost::asio::post(io_, [self = shared_from_this()] { self->deliver_pending(); });
}

void OutboxRelay::stop() {
    stopped_ = true;
    boost::asio::post(io_, [self = shared_from_this()] { self->timer_.cancel(); });
}

int OutboxRelay::deliver_pending() {
    // One delivery pass at a time: a wake() during a timer pass would otherwise send an event twice.
    if (busy_.exchange(true)) return 0;
    int delivered = 0;
    try {
        for (;;) {
            auto conn = db_.acquire();
            const auto batch = store::pending_events(*conn, 100);
            if (batch.empty()) break;
            for (const auto& e : batch) {
                boost::system::error_code ec;
                json::value args = json::parse(e.args_json, ec);
                if (!ec && args.is_array()) {
                    std::vector<std::int64_t> receivers;
                    if (e.user_id) {
                        receivers.push_back(*e.user_id);
                        if (observer_) observer_(*e.user_id, e.event);
                    }
                    else if (e.audience == "staff")
                        for (const auto& r : conn->exec("SELECT id FROM users WHERE role IN ('admin', 'moderator', 'mod')").rows)
                            receivers.push_back(r.integer("id"));
                    for (auto uid : receivers) sio_.emit_to_user(uid, e.event, args.as_array());
                    log::debug("realtime", "event " + e.event + " sent to " + std::to_string(receivers.size()) + " user(s)");
                } else {
                    log::error("[Eventos] ❌ Evento " + std::to_string(e.id) + " ilegible; se descarta");
                }
                store::mark_delivered(*conn, e.id);
                ++delivered;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_prune_ > std::chrono::minutes(10)) {
            last_prune_ = now;
            auto conn = db_.acquire();
            store::prune_delivered(*conn, store::now_ms() - 24 * 3'600'000LL);
        }
    } catch (const std::exception& ex) {
        log::error(std::string("[Eventos] ❌ ") + ex.what());
    }
    busy_ = false;
    return delivered;
}

}  // namespace zn::serve
