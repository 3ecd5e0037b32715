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

// Runs the observers on the events written to one user since the last look, whichever process
// relays them: observers adjust what this process holds (its sockets' rooms), so every process
// must hear every event.
void OutboxRelay::observe_new(store::Connection& conn) {
    if (!observer_) return;
    if (!observed_through_)
        observed_through_ = conn.exec("SELECT COALESCE(MAX(id), 0) AS n FROM event_outbox WHERE delivered_at IS NOT NULL")
                                .first()
                                .integer("n");
    for (const auto& r : conn.exec("SELECT id, user_id, event FROM event_outbox WHERE id > $1 ORDER BY id LIMIT 500",
                                   *observed_through_)
                             .rows) {
        if (!r.is_null("user_id")) {
            observer_(r.integer("user_id"), r.text("event"));
            log::debug("realtime", "observed " + r.text("event") + " of user " + r.text("user_id"));
        }
        observed_through_ = r.integer("id");
    }
}

void OutboxRelay::relay_one(store::Connection& conn, const store::OutboxEvent& e) {
    boost::system::error_code ec;
    json::value args = json::parse(e.args_json, ec);
    if (ec || !args.is_array()) {
        log::error("[Eventos] ❌ Evento " + std::to_string(e.id) + " ilegible; se descarta");
        return;
    }
    std::vector<std::int64_t> receivers;
    if (e.user_id) receivers.push_back(*e.user_id);
    else if (e.audience == "staff")
        for (const auto& r : conn.exec("SELECT id FROM users WHERE role IN ('admin', 'moderator', 'mod')").rows)
            receivers.push_back(r.integer("id"));
    for (auto uid : receivers) sio_.emit_to_user(uid, e.event, args.as_array());
    log::debug("realtime", "event " + e.event + " sent to " + std::to_string(receivers.size()) + " user(s)");
}

int OutboxRelay::deliver_pending() {
    // One delivery pass at a time: a wake() during a timer pass would otherwise send an event twice.
    if (busy_.exchange(true)) return 0;
    int delivered = 0;
    try {
        for (;;) {
            // A cheap look first: most passes find nothing and should not take the write lock.
            const bool pending = store::with_connection(db_, [&](store::Connection& c) {
                observe_new(c);
                return !store::pending_events(c, 1).empty();
            });
            if (!pending) break;
            // Several server processes relay from one database: each event is taken by the one
            // whose write transaction reads it first, and its emit reaches every process (the
            // cluster adapter). An emitted event is marked in the same transaction.
            const int n = store::with_write(db_, [&](store::Connection& c) {
                const auto batch = store::pending_events(c, 100);
                observe_new(c);  // observers hear an event before it reaches the user's sockets
                for (const auto& e : batch) {
                    relay_one(c, e);
                    store::mark_delivered(c, e.id);
                }
                return int(batch.size());
            });
            delivered += n;
            if (n == 0) break;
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
