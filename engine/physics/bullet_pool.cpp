#include "engine/physics/bullet_pool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/platform/sanitizers.h"

namespace engine::physics_detail {
namespace {

constexpr bool kPooled = !kAddressSanitized;

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 256;  // up to 4 KB
// In front of each block: its class, padded so the block keeps malloc's 16-byte alignment.
// Bullet's own aligned layer sits on top and aligns further where a type asks for it.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kHeapClass = 0;  // too big for a list: back to the heap when freed

struct FreeBlock {
  FreeBlock* next;
};

// Trivially destructible, so a block freed by a static object at exit still finds its list.
thread_local FreeBlock* t_lists[kClasses + 1] = {};
std::atomic<long long> g_heapAllocations{0};

std::size_t ClassOf(std::size_t size) {
  const std::size_t c = (size + kGrain - 1) / kGrain;
  return c == 0 || c > kClasses ? kHeapClass : c;
}

void* FromHeap(std::size_t bytes, std::size_t c) {
  g_heapAllocations.fetch_add(1, std::memory_order_relaxed);
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
  if (!raw) return nullptr;
  *reinterpret_cast<std::size_t*>(raw) = c;
  return raw + kHeader;
}

void* Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c == kHeapClass) return FromHeap(size, c);
  if (FreeBlock* b = t_lists[c]) {
    t_lists[c] = b->next;
    return b;
  }
  return FromHeap(c * kGrain, c);
}

void Free(void* block) {
  if (!block) return;
  auto* raw = static_cast<unsigned char*>(block) - kHeader;
  const std::size_t c = *reinterpret_cast<const std::size_t*>(raw);
  if (c == kHeapClass) {
    std::free(raw);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = t_lists[c];
  t_lists[c] = b;
}

}  // namespace

void BulletPool::Install() {
  if constexpr (!kPooled) return;
  static std::once_flag once;
  std::call_once(once, [] { btAlignedAllocSetCustom(&Allocate, &Free); });
}

bool BulletPool::Pooled() { return kPooled; }

// Through Bullet's own aligned layer, so the blocks land in the class its requests reach.
void BulletPool::Reserve(std::size_t size, std::size_t count) {
  if constexpr (!kPooled) return;
  std::vector<void*> taken;
  taken.reserve(count);
  for (std::size_t i = 0; i < count; ++i) taken.push_back(btAlignedAlloc(size, 16));
  for (void* block : taken) btAlignedFree(block);
}

long long BulletPool::HeapAllocations() { return g_heapAllocations.load(std::memory_order_relaxed); }

std::size_t BulletPool::FreeBlocks() {
  std::size_t n = 0;
  for (const FreeBlock* list : t_lists)
    for (const FreeBlock* b = list; b; b = b->next) ++n;
  return n;
}

}  // namespace engine::physics_detail
