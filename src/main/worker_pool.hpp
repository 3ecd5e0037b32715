// Where off-thread work runs: the asynchronous run time's workers and its pool for blocking work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace zn {

class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
};

// A fixed set of threads; the destructor finishes queued tasks and joins them.
class ThreadPool final : public Executor {
public:
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool() override;
    void post(std::function<void()> task) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zn
