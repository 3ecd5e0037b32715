// Rate limits of client events: token buckets per limited event, one shared bucket for the rest,
// quiet drops and the close of a connection that keeps going past its limits.
#include <gtest/gtest.h>

#include <stdexcept>

#include "sio/event_limiter.hpp"

using namespace zn::sio;
using namespace std::chrono_literals;
using Verdict = EventLimiter::Verdict;

namespace {
const auto t0 = EventLimiter::Clock::time_point{} + 1h;

std::size_t passes(EventLimiter& l, std::string_view event, int n, EventLimiter::Clock::time_point at) {
    std::size_t ok = 0;
    for (int i = 0; i < n; ++i) ok += l.check(event, at) == Verdict::pass;
    return ok;
}
}  // namespace

TEST(SioEventLimiter, BurstThenRate) {
    EventLimits limits;
    limits.fallback = {10, 5};
    limits.events["send_reaction"] = {2, 3};
    limits.drops_to_close = 0;
    EventLimiter l(limits);
    EXPECT_EQ(passes(l, "send_reaction", 10, t0), 3u);
    EXPECT_EQ(passes(l, "send_reaction", 10, t0 + 500ms), 1u);  // 2 per second
    EXPECT_EQ(passes(l, "send_reaction", 10, t0 + 10s), 3u);    // refilled up to the burst only
    // Events without a limit of their own share one bucket: new names gain nothing.
    EXPECT_EQ(passes(l, "a", 3, t0) + passes(l, "b", 3, t0) + passes(l, "c", 3, t0), 5u);
    EXPECT_EQ(passes(l, "typing_status", 5, t0 + 100ms), 1u);
}

TEST(SioEventLimiter, ZeroRateSwitchesALimitOff) {
    EventLimits limits;
    limits.fallback = {0, 0};
    limits.events["send_message"] = {1, 1};
    EventLimiter l(limits);
    EXPECT_EQ(passes(l, "anything", 1000, t0), 1000u);
    EXPECT_EQ(passes(l, "send_message", 3, t0), 1u);
}

TEST(SioEventLimiter, ClosesAfterTooManyDropsWithinTheWindow) {
    EventLimits limits;
    limits.fallback = {1, 1};
    limits.drops_to_close = 4;
    limits.drop_window = 10s;
    EventLimiter l(limits);
    EXPECT_EQ(l.check("x", t0), Verdict::pass);
    EXPECT_EQ(l.check("x", t0), Verdict::drop);
    EXPECT_EQ(l.check("x", t0), Verdict::drop);
    // Old drops leave the window.
    EXPECT_EQ(l.check("x", t0 + 20s), Verdict::pass);
    EXPECT_EQ(l.check("x", t0 + 20s), Verdict::drop);
    EXPECT_EQ(l.check("x", t0 + 20s), Verdict::drop);
    EXPECT_EQ(l.check("x", t0 + 20s), Verdict::drop);
    EXPECT_EQ(l.check("x", t0 + 20s), Verdict::close);
}

TEST(SioEventLimiter, ParsesTheSettingAndRefusesBadItems) {
    const auto parsed = parse_event_limits(" send_message=10/30, send_reaction = 0.5/2 ,");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed.at("send_message").per_second, 10);
    EXPECT_EQ(parsed.at("send_message").burst, 30);
    EXPECT_EQ(parsed.at("send_reaction").per_second, 0.5);
    EXPECT_TRUE(parse_event_limits("").empty());
    for (const char* bad : {"x", "x=1", "=1/2", "x=a/2", "x=1/-2", "x=1/2/3"})
        EXPECT_THROW(parse_event_limits(bad), std::invalid_argument) << bad;
}
