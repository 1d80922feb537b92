#include "alloc_counter.h"

// The replacement operator new of the benchmark programs: the same counting one as the tests'.
#include "tests/engine/core/heap_count.h"

std::atomic<long long>& g_allocations = heap_count::g_allocations;
