#pragma once
// Counts the program's heap allocations through a replacement operator new, so that a test
// can show a path allocates nothing. It defines the replacement: include it in exactly one
// source file of a test program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_count {
inline std::atomic<long long> g_allocations{0};
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// The allocations made while `f` runs.
template <class F>
long long During(F&& f) {
  const long long before = Allocations();
  f();
  return Allocations() - before;
}

inline void* Counted(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
inline void* CountedAligned(std::size_t n, std::align_val_t a) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
}  // namespace heap_count

void* operator new(std::size_t n) { return heap_count::Counted(n); }
void* operator new[](std::size_t n) { return heap_count::Counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return heap_count::CountedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return heap_count::CountedAligned(n, a); }
// The nothrow forms too: left to the runtime, their blocks would come back through the
// replaced delete, which AddressSanitizer reports as a mismatch.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  heap_count::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  heap_count::g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(a);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
