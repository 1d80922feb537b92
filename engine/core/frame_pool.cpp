#include "engine/core/frame_pool.h"

#include <new>

#include "engine/platform/sanitizers.h"

namespace engine {
namespace {

constexpr bool kPooled = !kAddressSanitized;

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KB

struct FreeBlock {
  FreeBlock* next;
};

// Trivially destructible, so a frame freed by a static object at exit still finds it.
thread_local FreeBlock* t_lists[kClasses + 1] = {};
thread_local std::size_t t_free[kClasses + 1] = {};
constexpr std::size_t kRoomClass = FramePool::kRoomBytes / kGrain;
thread_local long long t_heap = 0;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

void* Pop(std::size_t c) {
  FreeBlock* b = t_lists[c];
  t_lists[c] = b->next;
  --t_free[c];
  return b;
}

void* FromHeap(std::size_t bytes) {
  ++t_heap;
  return ::operator new(bytes);
}

}  // namespace

void* FramePool::Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPooled || c == 0 || c > kClasses) return FromHeap(size);
  if (t_lists[c]) return Pop(c);
  // A block of the room is big enough; freed, it goes to this class's list.
  if (c < kRoomClass && t_lists[kRoomClass]) return Pop(kRoomClass);
  return FromHeap(c * kGrain);
}

void FramePool::Reserve(std::size_t count) {
  if (!kPooled) return;
  while (t_free[kRoomClass] < count) Free(FromHeap(kRoomBytes), kRoomBytes);
}

void FramePool::Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(size);
  if (!kPooled || c == 0 || c > kClasses) {
    ::operator delete(block);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = t_lists[c];
  t_lists[c] = b;
  ++t_free[c];
}

std::size_t FramePool::FreeBlocks() {
  std::size_t n = 0;
  for (const FreeBlock* list : t_lists)
    for (const FreeBlock* b = list; b; b = b->next) ++n;
  return n;
}

long long FramePool::HeapAllocations() { return t_heap; }

}  // namespace engine
