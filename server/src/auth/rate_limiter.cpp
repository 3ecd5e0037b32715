/*
 * Keeps, for each key, a deque of accepted hit times in the order they were accepted, all guarded
 * by mu_. hit trims the times that have left the window and then appends. retry_after_ms reads the
 * same deque. Every 1024th call to hit runs sweep, which drops whole keys whose newest hit is
 * older than the longest window seen so far.
 */
#include "auth/rate_limiter.hpp"

#include <algorithm>

namespace zn::auth {

bool RateLimiter::hit(const std::string& key, const RateRule& rule, std::int64_t now) {
    if (rule.max <= 0) return true;
    std::lock_guard lock(mu_);
    longest_window_ms_ = std::max(longest_window_ms_, rule.window_ms);
    if (++calls_ % 1024 == 0) sweep(now);
    auto& q = hits_[key];
    while (!q.empty() && q.front() <= now - rule.window_ms) q.pop_front();
    if (q.size() >= std::size_t(rule.max)) return false;
    q.push_back(now);
    return true;
}

std::int64_t RateLimiter::retry_after_ms(const std::string& key, const RateRule& rule, std::int64_t now) {
    if (rule.max <= 0) return 0;
    std::lock_guard lock(mu_);
    auto it = hits_.find(key);
    if (it == hits_.end() || it->second.size() < std::size_t(rule.max)) return 0;
    // The oldest hit inside the window has to leave it before the next one fits.
    const auto& q = it->second;
    // This is the max-th most recent hit. Example: max 3, window 100, deque [10, 20, 30, 40], now
    // 50 gives q[1] = 20, so the wait is 20 + 100 - 50 = 70. Entries outside the window may still
    // be present here, because this function does not trim.
    const std::int64_t oldest_relevant = q[q.size() - std::size_t(rule.max)];
    return std::max<std::int64_t>(0, oldest_relevant + rule.window_ms - now);
}

void RateLimiter::sweep(std::int64_t now) {
    for (auto it = hits_.begin(); it != hits_.end();) {
        // Sweep uses the longest window ever seen because it does not know which rule each key was
        // used with. A key whose newest hit lies outside that window has no hit that any of those
        // rules still counts.
        if (it->second.empty() || it->second.back() <= now - longest_window_ms_) it = hits_.erase(it);
        else ++it;
    }
}

}  // namespace zn::auth
