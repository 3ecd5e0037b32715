/*
 * Parses the event-limit setting and enforces it per connection with token buckets.
 * parse_event_limits fills the per-event map. EventLimiter::check is called once per incoming
 * event with the current time: it refills and debits that event's bucket, and on a miss it records
 * the drop, so that enough drops within the window turn the verdict from drop into close.
 */
#include "sio/event_limiter.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace zn::sio {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts only a whole, non-negative number after trimming; an input such as "5x" or an empty
// field fails.
bool to_number(std::string_view s, double& out) {
    s = trim(s);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && out >= 0;
}

}  // namespace

// Empty items are skipped, and a repeated name keeps its last value; for example " chat = 2.5 / 10
// ," gives chat a rate of 2.5 and a burst of 10.
std::map<std::string, RateLimit, std::less<>> parse_event_limits(std::string_view text) {
    std::map<std::string, RateLimit, std::less<>> out;
    while (!trim(text).empty()) {
        const auto comma = text.find(',');
        const std::string_view item = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        const auto slash = item.find('/', eq == std::string_view::npos ? 0 : eq);
        RateLimit limit;
        if (eq == std::string_view::npos || slash == std::string_view::npos || trim(item.substr(0, eq)).empty() ||
            !to_number(item.substr(eq + 1, slash - eq - 1), limit.per_second) ||
            !to_number(item.substr(slash + 1), limit.burst))
            throw std::invalid_argument("bad event limit \"" + std::string(item) + "\" (expected event=rate/burst)");
        out[std::string(trim(item.substr(0, eq)))] = limit;
    }
    return out;
}

EventLimiter::Verdict EventLimiter::check(std::string_view event, Clock::time_point now) {
    // limits_ points at the EventLimits passed to the constructor, so that object must stay alive
    // as long as the limiter.
    auto own = limits_->events.find(event);
    const RateLimit& limit = own != limits_->events.end() ? own->second : limits_->fallback;
    if (limit.per_second <= 0) return Verdict::pass;
    // Events without a limit of their own share one bucket, so that made-up names gain nothing.
    const std::string_view key = own != limits_->events.end() ? event : std::string_view();
    auto it = buckets_.find(key);
    // A new bucket starts full, so up to burst events pass at once before the rate applies.
    if (it == buckets_.end()) it = buckets_.emplace(std::string(key), Bucket{limit.burst, now}).first;
    Bucket& b = it->second;
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    // Negative elapsed time adds nothing. With rate 2 and burst 10, a bucket at 0.4 tokens checked
    // 0.5 s later holds 1.4: the event passes and 0.4 remain.
    b.tokens = std::min(limit.burst, b.tokens + std::max(0.0, elapsed) * limit.per_second);
    b.last = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return Verdict::pass;
    }
    if (limits_->drops_to_close == 0) return Verdict::drop;
    const auto since = now - limits_->drop_window;
    // Drops at or before the window start are pruned from the front. With drops_to_close 300, the
    // 300th drop inside the window returns close.
    drops_.erase(drops_.begin(), std::find_if(drops_.begin(), drops_.end(), [&](auto t) { return t > since; }));
    drops_.push_back(now);
    return drops_.size() >= limits_->drops_to_close ? Verdict::close : Verdict::drop;
}

}  // namespace zn::sio
