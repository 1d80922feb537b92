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

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* FramePool::Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPooled || c == 0 || c > kClasses) return ::operator new(size);
  if (FreeBlock* b = t_lists[c]) {
    t_lists[c] = b->next;
    return b;
  }
  return ::operator new(c * kGrain);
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
}

std::size_t FramePool::FreeBlocks() {
  std::size_t n = 0;
  for (const FreeBlock* list : t_lists)
    for (const FreeBlock* b = list; b; b = b->next) ++n;
  return n;
}

}  // namespace engine
