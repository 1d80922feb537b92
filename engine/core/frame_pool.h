#pragma once
#include <cstddef>

namespace engine {

// Blocks for coroutine frames and task states, kept for reuse once freed. A level starts
// and ends many short coroutines (a join pulse, a wait, a pickup's exit), and taking each
// frame from the heap made every frame that picked something up allocate. Blocks come in
// size classes of 64 bytes up to 4 KB, larger ones come from the heap; a freed block goes
// back to the list of its class and is never given back. One pool per thread. Under
// AddressSanitizer every block comes from the heap, so a frame used after it was freed
// is still caught.
class FramePool {
 public:
  static void* Allocate(std::size_t size);
  static void Free(void* block, std::size_t size) noexcept;
  // Keeps at least `count` free blocks of kRoomBytes as room for frames of any size up to
  // it: a smaller class whose list runs empty takes one of these before it goes to the heap
  // (freed, the block joins its new class). Only the compiler knows a coroutine's frame
  // size, so a level makes room this way for the waits it can have at once, before its
  // first frame.
  static void Reserve(std::size_t count);
  static constexpr std::size_t kRoomBytes = 1024;
  // Blocks waiting in the lists, for tests and figures.
  static std::size_t FreeBlocks();
  // Blocks the pool took from the heap, for tests and figures.
  static long long HeapAllocations();
};

// For std::allocate_shared of a task's shared state.
template <class T>
struct FramePoolAllocator {
  using value_type = T;
  FramePoolAllocator() = default;
  template <class U>
  FramePoolAllocator(const FramePoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(FramePool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FramePool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const FramePoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine
