#pragma once
// Per-connection rate limits on client events: one token bucket per event name. An event over its
// limit is dropped quietly (no answer: a well-behaved client never gets there); a connection that
// keeps sending past its limits is closed once `drops_to_close` events were dropped within
// `drop_window`.
//   EventLimiter limiter(limits);
//   switch (limiter.check("send_reaction", clock::now())) { case pass: ...; case drop: return; case close: ... }
// Pure and single-threaded (one per connection, used on the connection's strand); the time is
// passed in so that every case runs in a unit test.
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zn::sio {

struct RateLimit {
    double per_second = 0;  // tokens added per second; 0 switches the limit off
    double burst = 0;       // bucket size: events accepted at once after a quiet time
};

struct EventLimits {
    RateLimit fallback{20, 100};                            // every event without a limit of its own
    std::map<std::string, RateLimit, std::less<>> events;   // limits of single events
    std::size_t drops_to_close = 300;                       // 0: never close, only drop
    std::chrono::milliseconds drop_window{60000};
};

// Parses "event=rate/burst, other=rate/burst" (rates per second, may have decimals); throws
// std::invalid_argument naming the bad item.
std::map<std::string, RateLimit, std::less<>> parse_event_limits(std::string_view text);

class EventLimiter {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict { pass, drop, close };

    explicit EventLimiter(const EventLimits& limits) : limits_(&limits) {}
    Verdict check(std::string_view event, Clock::time_point now);

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    const EventLimits* limits_;
    std::map<std::string, Bucket, std::less<>> buckets_;
    std::vector<Clock::time_point> drops_;  // times of recent drops, oldest first
};

}  // namespace zn::sio
