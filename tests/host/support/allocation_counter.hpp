// Counts the heap allocations (malloc, calloc, realloc) a thread makes while it has counting on.
// Linking allocation_counter.cpp replaces the C library's allocation entry points for the whole
// program, so it belongs only in test and benchmark executables.
#pragma once

namespace zn::testing {

// Switches counting on or off for the calling thread.
void count_allocations(bool on);
// Allocations counted so far, on every thread that counted.
long allocations_counted();

}  // namespace zn::testing
