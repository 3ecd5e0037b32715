// Keeping the host's own memory small: fewer malloc arenas for its many threads, freed heap pages
// handed back to the system once a page has loaded, and the pages of compressed assets unmapped
// once they have been decoded.
#pragma once

#include <cstddef>

namespace zn::memory {

// Caps the number of malloc arenas. Call first thing in main, before any thread starts.
void limit_heap_arenas();

// Gives the free memory of every malloc arena back to the system.
void release_free_heap();

// Drops from the process the whole pages inside [data, data + size), which must be read-only data
// of the executable's image that nothing ever writes: they stay in the system's file cache and
// the next read maps them back unchanged. Does nothing where this is not supported.
void release_image_pages(const void* data, std::size_t size);

}  // namespace zn::memory
