#pragma once
// Sliding-window rate limits: at most `max` hits per key within `window`. This class keeps them in
// the process's memory; several server processes share them in Redis (auth/redis_rate_limiter).
// Thread-safe. Keys are free text, e.g. "login:ip:127.0.0.1" or "login:email:a@b.c".
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zn::auth {

struct RateRule {
    int max = 0;                   // 0 = unlimited
    std::int64_t window_ms = 60'000;
};

class RateLimiter {
public:
    virtual ~RateLimiter() = default;
    // Records a hit and returns true when it is within the limit; a refused hit is not recorded.
    virtual bool hit(const std::string& key, const RateRule& rule, std::int64_t now_ms);
    // Milliseconds until `key` may hit again (0 when it may now).
    virtual std::int64_t retry_after_ms(const std::string& key, const RateRule& rule, std::int64_t now_ms);

private:
    void sweep(std::int64_t now_ms);
    std::mutex mu_;
    std::unordered_map<std::string, std::deque<std::int64_t>> hits_;
    std::int64_t longest_window_ms_ = 0;
    std::uint64_t calls_ = 0;
};

}  // namespace zn::auth
