/*
 * Runs blocking jobs on a boost::asio thread pool and counts the jobs that were accepted but have
 * not finished. try_submit checks the limit and the closed flag and raises the count under one
 * mutex. Each job's wrapper lowers the count when the job is done, and shutdown closes submission
 * before joining the threads.
 */
#include "http/blocking_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace zn::http {

struct BlockingPool::Impl {
    Impl(unsigned n, std::size_t max) : threads(n), max_jobs(max), pool(n) {}

    const unsigned threads;
    const std::size_t max_jobs;
    boost::asio::thread_pool pool;
    std::mutex mutex;  // guards `jobs` and `closed`, and orders a submission against shutdown()
    std::size_t jobs = 0;
    bool closed = false;
    std::once_flag joined;
    LogSink log;

    void finished() {
        std::lock_guard lock(mutex);
        --jobs;
    }
};

BlockingPool::BlockingPool(unsigned threads, std::size_t max_jobs, LogSink log) {
    if (threads == 0) throw std::invalid_argument("a blocking pool needs at least one thread");
    // A limit of 0 is raised to 1, so the pool can always take at least one job.
    impl_ = std::make_unique<Impl>(threads, std::max<std::size_t>(1, max_jobs));
    impl_->log = std::move(log);
}

BlockingPool::~BlockingPool() { shutdown(); }

bool BlockingPool::try_submit(std::function<void()> job) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->closed || impl_->jobs >= impl_->max_jobs) return false;
    ++impl_->jobs;
    // The raw Impl pointer stays valid for the job because the destructor calls shutdown, which
    // joins every thread before impl_ is freed.
    boost::asio::post(impl_->pool, [impl = impl_.get(), job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            impl->log.write_error(std::string("[http] blocking job failed: ") + e.what());
        } catch (...) {
            impl->log.write_error("[http] blocking job failed");
        }
        // Runs after an exception too, so a failing job still frees its slot.
        impl->finished();
    });
    return true;
}

void BlockingPool::shutdown() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex, so no try_submit can post after this point, and the join covers
        // every accepted job.
        impl_->closed = true;
    }
    // Without stop(), join() waits until every posted job has run.
    std::call_once(impl_->joined, [this] { impl_->pool.join(); });
}

unsigned BlockingPool::threads() const { return impl_->threads; }
std::size_t BlockingPool::max_jobs() const { return impl_->max_jobs; }

}  // namespace zn::http
