#pragma once
// Delivers the realtime events of the event outbox (see store/event_outbox.hpp) to the users'
// sockets: polls every `interval`, and at once after wake(). Runs on the HTTP server's I/O context.
// Several server processes may relay from one database: each event goes out once, through the
// process that takes it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "store/database.hpp"
#include "store/event_outbox.hpp"

namespace zn::sio {
class Server;
}

namespace zn::serve {

class OutboxRelay : public std::enable_shared_from_this<OutboxRelay> {
public:
    OutboxRelay(boost::asio::io_context& io, store::Database& db, sio::Server& sio, std::chrono::milliseconds interval);
    // Called for each event written to one user, before the event reaches their sockets (set
    // before start()). In a cluster every process calls it for every such event, whichever
    // process relays the event.
    void set_observer(std::function<void(std::int64_t user_id, std::string_view event)> observer) {
        observer_ = std::move(observer);
    }
    void start();
    void wake();   // thread-safe
    void stop();   // thread-safe
    // Delivers what is pending now; returns the number of events delivered (used by start/wake and tests).
    int deliver_pending();

private:
    void schedule();
    void relay_one(store::Connection& conn, const store::OutboxEvent& e);
    void observe_new(store::Connection& conn);
    boost::asio::io_context& io_;
    boost::asio::steady_timer timer_;
    store::Database& db_;
    sio::Server& sio_;
    std::chrono::milliseconds interval_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> busy_{false};
    std::chrono::steady_clock::time_point last_prune_{};
    std::function<void(std::int64_t, std::string_view)> observer_;
    std::optional<std::int64_t> observed_through_;  // the last event the observer heard of
};

}  // namespace zn::serve
