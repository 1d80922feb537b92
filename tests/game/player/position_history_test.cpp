#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "game/player/position_history.h"

namespace {
glm::vec3 Frame(int f) { return glm::vec3(static_cast<float>(f), 0.5f * static_cast<float>(f), -static_cast<float>(f)); }

// The list the swarm kept before: insert at the front, then cut the entry at bound.
void RecordInList(std::vector<glm::vec3>& list, const glm::vec3& p, std::size_t bound) {
  list.insert(list.begin(), p);
  if (list.size() > bound) list.erase(list.begin() + static_cast<std::ptrdiff_t>(bound));
}

void ExpectSame(const PositionHistory& ring, const std::vector<glm::vec3>& list, int frame) {
  ASSERT_EQ(ring.size(), list.size()) << "frame " << frame;
  for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(ring[i], list[i]) << "frame " << frame << ", entry " << i;
  // Walked a step at a time (the swarm's every eighth entry, and others), as read by index.
  const std::size_t walks[][2] = {{8, 8}, {0, 1}, {3, 5}, {0, 29}, {1, 44}};
  for (const auto& w : walks) {
    PositionHistory::Stride entry = ring.Every(w[0], w[1]);
    for (std::size_t i = w[0]; i < list.size(); i += w[1], entry.Next())
      ASSERT_EQ(*entry, list[i]) << "frame " << frame << ", walk from " << w[0] << " by " << w[1] << ", entry " << i;
  }
}
}  // namespace

// A bound that grows as followers join, wraps many times, and is cleared by a knock-back.
TEST(PositionHistory, ReadsBackAsTheFrontInsertedList_AcrossWrapsGrowthAndClears) {
  struct Step {
    int frames;
    std::size_t bound;
    bool clearFirst;
  };
  const std::vector<Step> steps = {
      {100, 29, false},  // no followers: wraps the ring
      {7, 44, false},    // a join: the bound grows while the ring is full and wrapped
      {200, 59, false},  // more joins
      {3, 59, true},     // a knock-back empties it; it fills again from the front
      {5, 0, true},      // a limit of one keeps nothing
      {50, 29, false},   // the bound back at the start's
      {80, 120, false},  // past the room reserved: it grows, keeping its entries in order
  };
  PositionHistory ring;
  ring.reserve(60);
  std::vector<glm::vec3> list;
  int frame = 0;
  for (const Step& s : steps) {
    if (s.clearFirst) {
      ring.clear();
      list.clear();
      EXPECT_TRUE(ring.empty());
    }
    for (int f = 0; f < s.frames; ++f, ++frame) {
      ring.Record(Frame(frame), s.bound);
      RecordInList(list, Frame(frame), s.bound);
      ExpectSame(ring, list, frame);
    }
  }
  EXPECT_EQ(ring.size(), 29u + 80u);
  EXPECT_EQ(ring[0], Frame(frame - 1)) << "newest first";
}

TEST(PositionHistory, GrowingTheRoomOfAWrappedRing_KeepsItsOrder) {
  PositionHistory ring;
  ring.reserve(5);
  for (int f = 0; f < 13; ++f) ring.Record(Frame(f), 5);
  ring.reserve(50);
  ASSERT_EQ(ring.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(ring[i], Frame(12 - static_cast<int>(i)));
  ring.Record(Frame(13), 6);
  EXPECT_EQ(ring.size(), 6u);
  EXPECT_EQ(ring[0], Frame(13));
  EXPECT_EQ(ring[5], Frame(8));
}
