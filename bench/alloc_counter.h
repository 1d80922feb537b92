#pragma once
#include <atomic>

// Every heap allocation of the benchmark program, counted by the replacement operator new
// in alloc_counter.cpp, so a benchmark can show that a path allocates nothing.
extern std::atomic<long long>& g_allocations;
