#include "engine/core/frame_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// Room kept for frames of unknown sizes: frames of any class up to the room's size are served
// from it once their own lists run dry, and a freed one joins its new class; a frame larger
// than the room still comes from the heap.
TEST(FramePool, Reserve_ServesFramesOfEverySizeUpToTheRoom_WithoutTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "every block comes from the heap under AddressSanitizer";
#else
  constexpr std::size_t kRoom = 24;
  FramePool::Reserve(kRoom);
  const long long heap = FramePool::HeapAllocations();
  FramePool::Reserve(kRoom);  // already there: nothing more
  EXPECT_EQ(FramePool::HeapAllocations(), heap);
  std::vector<std::pair<void*, std::size_t>> taken;
  for (std::size_t i = 0; i < kRoom; ++i) {
    const std::size_t size = 40 + i * 41;  // classes from 64 bytes to the room's 1 KB
    void* block = FramePool::Allocate(size);
    std::memset(block, 0x5a, size);
    taken.emplace_back(block, size);
  }
  EXPECT_EQ(FramePool::HeapAllocations(), heap);
  const std::size_t free = FramePool::FreeBlocks();
  for (auto [block, size] : taken) FramePool::Free(block, size);
  EXPECT_EQ(FramePool::FreeBlocks(), free + kRoom);
  // Their own classes serve those sizes again.
  void* again = FramePool::Allocate(taken.front().second);
  EXPECT_EQ(FramePool::HeapAllocations(), heap);
  FramePool::Free(again, taken.front().second);
  void* big = FramePool::Allocate(FramePool::kRoomBytes + 1);
  EXPECT_EQ(FramePool::HeapAllocations(), heap + 1);
  FramePool::Free(big, FramePool::kRoomBytes + 1);
#endif
}
