#pragma once
// A process's two connections to Redis for the cluster adapter: one subscribed to the cluster's
// channel, one that publishes. Each runs on its own thread with blocking hiredis calls, so neither
// an I/O thread nor a broadcast ever waits for Redis. While Redis cannot be reached, publish()
// drops its message (the emitting process has delivered it to its own sockets already) and both
// threads retry every second; a warning is logged when the link goes down, a line when it is back.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "redis/client.hpp"

namespace zn::sio {

using RedisAddress = redis::Address;

class RedisLink {
public:
    struct Callbacks {
        std::function<void(std::string_view payload)> message;  // on the subscriber thread
        std::function<void(const std::string&)> warn;            // the link went down
        std::function<void(const std::string&)> info;            // the link is (back) up
    };

    RedisLink(RedisAddress address, std::string channel, Callbacks callbacks);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    void start();
    void stop();  // joins both threads; idempotent

    // Queues `payload` for the channel. Never blocks.
    void publish(std::string payload);

    bool up() const { return publisher_up_ && subscriber_up_; }
    std::uint64_t dropped() const { return dropped_; }  // messages not sent while Redis was away

private:
    void run_publisher();
    void run_subscriber();
    void set_state(std::atomic<bool>& flag, bool up, const std::string& reason);
    void pause();  // one retry interval, cut short by stop()

    const RedisAddress address_;
    const std::string channel_;
    const Callbacks callbacks_;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> publisher_up_{false};
    std::atomic<bool> subscriber_up_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::mutex state_mu_;
    bool reported_down_ = false;
    bool ever_up_ = false;

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    std::thread publisher_;
    std::thread subscriber_;
};

}  // namespace zn::sio
