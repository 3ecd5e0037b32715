#pragma once
// A small fixed set of threads for work that would stall an I/O thread (password hashing), with
// a bounded number of jobs in flight: a full pool refuses new work instead of queueing it without
// end, so the caller can answer "busy" at once.
//   BlockingPool pool(2, 128);
//   if (!pool.try_submit([] { hash(); })) answer_busy();
//   pool.shutdown();  // refuses new work, finishes every accepted job, joins the threads
#include <cstddef>
#include <functional>
#include <memory>

#include "http/log_sink.hpp"

namespace zn::http {

class BlockingPool {
public:
    // `threads` >= 1; `max_jobs` >= 1 is the limit of accepted jobs not yet finished (running ones included).
    BlockingPool(unsigned threads, std::size_t max_jobs, LogSink log = {});
    ~BlockingPool();  // shutdown()
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Queues `job` for a pool thread; false (and `job` is not run) when the pool is full or shut down.
    // A job that throws is logged; the pool keeps running.
    bool try_submit(std::function<void()> job);
    // Refuses new work, lets every accepted job run to its end and joins the threads. Idempotent;
    // must not be called from a job.
    void shutdown();

    unsigned threads() const;
    std::size_t max_jobs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zn::http
