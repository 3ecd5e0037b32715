#pragma once
// Rate limits shared by every server process of a cluster: the same sliding windows as
// RateLimiter, kept in Redis (one sorted set of hit times per key, expiring with its window), so a
// client that spreads its attempts over several processes meets one limit. While Redis cannot be
// reached the limits fall back to this process's memory, with a logged warning.
#include <functional>
#include <mutex>
#include <string>

#include "auth/rate_limiter.hpp"
#include "redis/client.hpp"

namespace zn::auth {

class RedisRateLimiter final : public RateLimiter {
public:
    RedisRateLimiter(redis::Address address, std::function<void(const std::string&)> warn,
                     std::string prefix = "zephyrnest:rate:");

    bool hit(const std::string& key, const RateRule& rule, std::int64_t now_ms) override;
    std::int64_t retry_after_ms(const std::string& key, const RateRule& rule, std::int64_t now_ms) override;

private:
    // Runs `fn` on the shared connection, (re)connecting first; false when Redis is away.
    bool with_redis(const std::function<bool(redisContext*)>& fn);

    const redis::Address address_;
    const std::function<void(const std::string&)> warn_;
    const std::string prefix_;
    std::mutex mu_;  // one command at a time on the connection
    redis::Context context_;
    std::int64_t next_attempt_ms_ = 0;
    bool warned_ = false;
    std::uint64_t sequence_ = 0;  // makes each hit a distinct member of the sorted set
};

}  // namespace zn::auth
