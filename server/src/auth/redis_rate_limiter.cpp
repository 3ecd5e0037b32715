/*
 * Implements the shared rate limits by running the two Lua scripts with EVAL over one Redis
 * connection guarded by mu_. Each public call builds the prefixed key and string arguments, passes
 * a lambda to with_redis, and falls back to the in-memory RateLimiter base whenever with_redis
 * returns false. with_redis connects lazily, waits kRetryMs after a failure before trying again,
 * and warns once per outage. It drops the connection whenever a command gets no integer reply.
 */
#include "auth/redis_rate_limiter.hpp"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>

namespace zn::auth {
namespace {

// Drops the hits that left the window, then records this one if the window has room: 1 or 0.
constexpr const char* kHitScript = R"lua(
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', tonumber(ARGV[1]) - tonumber(ARGV[2]))
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[3]) then return 0 end
redis.call('ZADD', KEYS[1], ARGV[1], ARGV[4])
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return 1
)lua";

// Milliseconds until the window has room again (0 when it has now).
constexpr const char* kWaitScript = R"lua(
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', tonumber(ARGV[1]) - tonumber(ARGV[2]))
local n = redis.call('ZCARD', KEYS[1])
local max = tonumber(ARGV[3])
if n < max then return 0 end
local oldest = redis.call('ZRANGE', KEYS[1], n - max, n - max, 'WITHSCORES')
local wait = tonumber(oldest[2]) + tonumber(ARGV[2]) - tonumber(ARGV[1])
if wait < 0 then return 0 end
return wait
)lua";

// Minimum gap in milliseconds between connection attempts after a failed connect or a failed
// command.
constexpr std::int64_t kRetryMs = 1000;

// Reads steady_clock, so the value only has meaning when compared with other results of this
// function, which is how next_attempt_ms_ is used.
std::int64_t wall_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RedisRateLimiter::RedisRateLimiter(redis::Address address, std::function<void(const std::string&)> warn,
                                   std::string prefix)
    : address_(std::move(address)), warn_(std::move(warn)), prefix_(std::move(prefix)) {}

bool RedisRateLimiter::with_redis(const std::function<bool(redisContext*)>& fn) {
    std::lock_guard lock(mu_);
    if (!context_) {
        // Between attempts, calls return false at once, so callers fall back to memory without
        // waiting on a connect.
        if (wall_ms() < next_attempt_ms_) return false;
        std::string error;
        context_ = redis::connect(address_, error);
        if (!context_) {
            next_attempt_ms_ = wall_ms() + kRetryMs;
            // warned_ limits the warning to the first failed attempt of an outage. It is cleared
            // after a successful reconnect, so a later outage warns again.
            if (!warned_ && warn_)
                warn_("[Cluster] ⚠️ Redis no responde (" + error +
                      "): los límites de intentos cuentan solo en este proceso hasta que vuelva");
            warned_ = true;
            return false;
        }
        warned_ = false;
    }
    // fn returns false when the reply is missing or not an integer, and that is treated as a
    // broken connection.
    if (fn(context_.get())) return true;
    context_.reset();  // broken: reconnect next time
    next_attempt_ms_ = wall_ms() + kRetryMs;
    return false;
}

bool RedisRateLimiter::hit(const std::string& key, const RateRule& rule, std::int64_t now_ms) {
    if (rule.max <= 0) return true;
    const std::string k = prefix_ + key;
    const std::string now = std::to_string(now_ms), window = std::to_string(rule.window_ms),
                      max = std::to_string(rule.max);
    bool allowed = true;
    const bool done = with_redis([&](redisContext* c) {
        // Sorted-set members are unique, so two hits in the same millisecond need distinct members
        // or they would count once. sequence_ is safe to increment here because the lambda runs
        // while with_redis holds mu_.
        const std::string member = now + "-" + std::to_string(++sequence_) + "-" + std::to_string(std::rand());
        // ARGV is now, window, max and member. The script removes scores at or below now - window
        // and returns 0 if max or more remain. Otherwise it adds the hit and resets the key's
        // expiry to the window. Example: max 5, window 60000, and five hits in one minute make the
        // sixth return 0.
        redis::Reply r(static_cast<redisReply*>(redisCommand(c, "EVAL %s 1 %b %b %b %b %b", kHitScript, k.data(),
                                                             k.size(), now.data(), now.size(), window.data(),
                                                             window.size(), max.data(), max.size(), member.data(),
                                                             member.size())));
        if (!r || r->type != REDIS_REPLY_INTEGER) return false;
        allowed = r->integer == 1;
        return true;
    });
    // The fallback counts only hits made in this process while Redis is away.
    return done ? allowed : RateLimiter::hit(key, rule, now_ms);
}

std::int64_t RedisRateLimiter::retry_after_ms(const std::string& key, const RateRule& rule, std::int64_t now_ms) {
    if (rule.max <= 0) return 0;
    const std::string k = prefix_ + key;
    const std::string now = std::to_string(now_ms), window = std::to_string(rule.window_ms),
                      max = std::to_string(rule.max);
    std::int64_t wait = 0;
    const bool done = with_redis([&](redisContext* c) {
        // The script reads the hit at rank n - max, the max-th most recent, and returns its score
        // + window - now. Example: n = 5 and max = 5 read rank 0.
        redis::Reply r(static_cast<redisReply*>(redisCommand(c, "EVAL %s 1 %b %b %b %b", kWaitScript, k.data(), k.size(),
                                                             now.data(), now.size(), window.data(), window.size(),
                                                             max.data(), max.size())));
        if (!r || r->type != REDIS_REPLY_INTEGER) return false;
        wait = std::max<std::int64_t>(0, r->integer);
        return true;
    });
    return done ? wait : RateLimiter::retry_after_ms(key, rule, now_ms);
}

}  // namespace zn::auth
