// The pool for blocking work: runs jobs off the caller's thread, refuses work beyond its bound,
// survives throwing jobs, and finishes every accepted job when it shuts down.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "http/blocking_pool.hpp"

using zn::http::BlockingPool;

namespace {

// A job that holds its pool thread until released, and tells when it has started.
struct HeldJob {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::function<void()> job() {
        return [this] {
            started.set_value();
            released.wait();
        };
    }
};

TEST(BlockingPool, RunsEveryJobOnItsOwnThreads) {
    BlockingPool pool(2, 100);
    std::atomic<int> ran{0};
    std::atomic<int> on_caller{0};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(pool.try_submit([&] {
            if (std::this_thread::get_id() == caller) ++on_caller;
            ++ran;
        }));
    pool.shutdown();
    EXPECT_EQ(ran, 50);
    EXPECT_EQ(on_caller, 0);
}

TEST(BlockingPool, RefusesBeyondItsBoundAndTakesWorkAgainOnceJobsEnd) {
    BlockingPool pool(1, 2);
    HeldJob held;
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.try_submit(held.job()));
    held.started.get_future().wait();  // running jobs count towards the bound
    ASSERT_TRUE(pool.try_submit([&] { ++ran; }));
    EXPECT_FALSE(pool.try_submit([&] { ran += 100; })) << "a third job is over the bound of 2";

    held.release.set_value();
    // Both jobs end; then there is room again.
    while (!pool.try_submit([&] { ++ran; })) std::this_thread::yield();
    pool.shutdown();
    EXPECT_EQ(ran, 2) << "the refused job never runs";
}

TEST(BlockingPool, AThrowingJobLeavesThePoolWorking) {
    BlockingPool pool(1, 10);
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.try_submit([] { throw std::runtime_error("boom"); }));
    ASSERT_TRUE(pool.try_submit([] { throw 42; }));
    ASSERT_TRUE(pool.try_submit([&] { ++ran; }));
    pool.shutdown();
    EXPECT_EQ(ran, 1);
}

TEST(BlockingPool, ShutdownRefusesNewWorkAndFinishesAcceptedJobsBeforeReturning) {
    BlockingPool pool(1, 1000);
    HeldJob held;
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.try_submit(held.job()));
    held.started.get_future().wait();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.try_submit([&] { ++ran; }));

    std::atomic<bool> stopping{false}, returned{false};
    int ran_when_returned = -1;
    std::thread stopper([&] {
        stopping = true;
        pool.shutdown();
        ran_when_returned = ran;
        returned = true;
    });
    while (!stopping) std::this_thread::yield();
    // Once closed, the pool refuses work although it has room for it.
    int accepted = 0;
    while (pool.try_submit([&] { ++ran; })) ++accepted;
    EXPECT_FALSE(returned) << "shutdown waits for the held job";
    held.release.set_value();
    stopper.join();
    EXPECT_EQ(ran_when_returned, 5 + accepted) << "every accepted job ran before shutdown returned";
    EXPECT_FALSE(pool.try_submit([] {}));
    pool.shutdown();  // a second call returns at once
}

TEST(BlockingPool, NeedsAThread) { EXPECT_THROW(BlockingPool(0, 4), std::invalid_argument); }

}  // namespace
