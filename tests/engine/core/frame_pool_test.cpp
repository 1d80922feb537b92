#include "engine/core/frame_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using engine::FramePool;

// A freed block comes back for the next request of its size class (the class is the size
// rounded up to 64 bytes), is large enough for it and keeps coroutine alignment; blocks
// beyond the largest class go straight back to the heap.
TEST(FramePool, FreedBlock_ServesTheNextRequestOfItsClass_LargeBlocksAreNotKept) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "every block comes from the heap under AddressSanitizer";
#else
  void* a = FramePool::Allocate(100);
  std::memset(a, 0xab, 100);
  const std::size_t kept = FramePool::FreeBlocks();
  FramePool::Free(a, 100);
  EXPECT_EQ(FramePool::FreeBlocks(), kept + 1);
  void* b = FramePool::Allocate(128);  // the same class as 100
  EXPECT_EQ(b, a);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
  std::memset(b, 0xcd, 128);
  void* c = FramePool::Allocate(129);  // the next class: a block of its own
  EXPECT_NE(c, b);
  FramePool::Free(b, 128);
  FramePool::Free(c, 129);
  const std::size_t before = FramePool::FreeBlocks();
  void* big = FramePool::Allocate(64 * 1024);
  std::memset(big, 0, 64 * 1024);
  FramePool::Free(big, 64 * 1024);
  EXPECT_EQ(FramePool::FreeBlocks(), before);
#endif
}
