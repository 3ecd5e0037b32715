#include "main/process_memory.hpp"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zn::memory {

// The host runs a dozen threads (the toolkit's, the web view's, the command workers, the
// detector) that allocate little; glibc would give most of them an arena of their own.
constexpr int kHeapArenas = 2;

void limit_heap_arenas() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

void release_free_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void release_image_pages(const void* data, std::size_t size) {
#if defined(__linux__)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);  // whole pages only: the
    const std::uintptr_t last = (begin + size) & ~(page - 1);       // neighbours stay untouched
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace zn::memory
