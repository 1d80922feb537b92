// Bullet's blocks come from size-class lists: a box-tree node freed as a collider leaves the
// scene is the one the next collider entering it gets, so a warm scene takes nothing from
// the heap however often the window moves colliders.
#include "engine/physics/bullet_pool.h"

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>

#include "engine/physics/physics_system.h"
#include "scene_helpers.h"

using namespace engine;
using namespace physics_test;
using physics_detail::BulletPool;

namespace {

TEST(BulletPool, Blocks_AreAlignedAndAFreedOneIsGivenAgainForItsSize) {
  BulletPool::Install();
  if (!BulletPool::Pooled()) GTEST_SKIP() << "Bullet keeps the heap under AddressSanitizer";
  struct Case {
    std::size_t size;
    int alignment;
  };
  const Case cases[] = {{1, 16}, {16, 16}, {48, 16}, {100, 16}, {333, 64}, {2000, 16}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    void* a = btAlignedAlloc(k.size, k.alignment);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % static_cast<std::uintptr_t>(k.alignment), 0u);
    std::memset(a, 0xAB, k.size);  // the whole block is the caller's
    void* b = btAlignedAlloc(k.size, k.alignment);
    EXPECT_NE(a, b);
    std::memset(b, 0xCD, k.size);
    EXPECT_EQ(static_cast<unsigned char*>(a)[k.size - 1], 0xAB);  // blocks do not overlap
    btAlignedFree(a);
    const long long heap = BulletPool::HeapAllocations();
    void* again = btAlignedAlloc(k.size, k.alignment);
    EXPECT_EQ(again, a);
    EXPECT_EQ(BulletPool::HeapAllocations(), heap);
    btAlignedFree(again);
    btAlignedFree(b);
  }
}

TEST(BulletPool, BlocksTooBigForAList_ComeFromTheHeapEachTime) {
  BulletPool::Install();
  if (!BulletPool::Pooled()) GTEST_SKIP() << "Bullet keeps the heap under AddressSanitizer";
  const long long heap = BulletPool::HeapAllocations();
  const std::size_t free = BulletPool::FreeBlocks();
  void* big = btAlignedAlloc(1 << 16, 16);
  ASSERT_NE(big, nullptr);
  std::memset(big, 0, 1 << 16);
  btAlignedFree(big);
  EXPECT_EQ(BulletPool::HeapAllocations(), heap + 1);
  EXPECT_EQ(BulletPool::FreeBlocks(), free);  // given back, not kept
}

// A body flying up and down a row of boxes: each pass moves every box from the store into
// the scene and back out.
TEST(BulletPool, CollidersMovedBetweenStoreAndScene_TakeNothingFromTheHeapOnceWarm) {
  World world;
  for (int i = 0; i < 40; ++i) MakeBox(world, "Box", {3, 0, 10.0f * static_cast<float>(i)}, {1, 1, 1}, true);
  auto& mover = MakeMover(world, "Player", {0, 0, 0});
  auto& log = mover.AddComponent<TriggerLog>();
  const auto pass = [&] {
    for (float z = 0; z < 400; z += 0.5f) {
      mover.transform().SetPosition({0, 0, z});
      world.Tick(kStep);
    }
    for (float z = 400; z > 0; z -= 0.5f) {
      mover.transform().SetPosition({0, 0, z});
      world.Tick(kStep);
    }
  };
  pass();
  if (!BulletPool::Pooled()) GTEST_SKIP() << "Bullet keeps the heap under AddressSanitizer";
  const long long heap = BulletPool::HeapAllocations();
  pass();
  pass();
  EXPECT_EQ(BulletPool::HeapAllocations(), heap);
  EXPECT_TRUE(log.others.empty());  // the boxes stand beside the path
}

}  // namespace
