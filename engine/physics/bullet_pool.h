#pragma once
#include <cstddef>

namespace engine::physics_detail {

// Bullet's heap, kept for reuse. The physics window moves colliders between the store and the
// scene as the bee flies, and each move frees one box-tree node and allocates another; from
// the heap, that made a level's frames allocate. Installed (once, for the whole process)
// before the first Bullet object exists, since Bullet's allocator is a process-wide setting
// and a block must be freed by the allocator that made it. Blocks come in size classes of 16
// bytes up to 4 KB, larger ones come from the heap; a freed block goes back to the list of
// its class and is never given back. One list per thread. Under AddressSanitizer Bullet keeps
// its own heap allocator, so a use after free is still caught.
class BulletPool {
 public:
  // Safe to call any number of times; every PhysicsScene calls it before making its world.
  static void Install();
  // Whether blocks are pooled at all (not under AddressSanitizer).
  static bool Pooled();
  // Blocks Bullet got from the heap (a class's list was empty, or the block was too big).
  static long long HeapAllocations();
  // Blocks waiting in the lists, for tests and figures.
  static std::size_t FreeBlocks();
  // At least `count` free blocks of what Bullet asks for an object of `size` bytes (aligned
  // to 16, as its trees' nodes are), taken from the heap now rather than in some frame.
  static void Reserve(std::size_t size, std::size_t count);
};

}  // namespace engine::physics_detail
