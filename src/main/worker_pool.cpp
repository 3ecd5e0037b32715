/*
 * Wraps a Boost.Asio thread_pool behind a private Impl, so the header needs no Boost includes.
 */
#include "main/worker_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace zn {

struct ThreadPool::Impl {
    explicit Impl(std::size_t threads) : pool(threads) {}
    boost::asio::thread_pool pool;
};

ThreadPool::ThreadPool(std::size_t threads) : impl_(std::make_unique<Impl>(threads)) {}

// Blocks until every queued task has run.
ThreadPool::~ThreadPool() { impl_->pool.join(); }

void ThreadPool::post(std::function<void()> task) { boost::asio::post(impl_->pool, std::move(task)); }

}  // namespace zn
