#include "allocation_counter.hpp"

#include <atomic>
#include <cstddef>

namespace {
thread_local bool t_counting = false;  // only the thread that asked is counted
std::atomic<long> g_allocations{0};

void note() {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

// operator new reaches these too (libstdc++ allocates through malloc).
void* malloc(std::size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t size) {
    note();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t n) {
    note();
    return __libc_realloc(p, n);
}
}

namespace zn::testing {

void count_allocations(bool on) { t_counting = on; }
long allocations_counted() { return g_allocations.load(); }

}  // namespace zn::testing
