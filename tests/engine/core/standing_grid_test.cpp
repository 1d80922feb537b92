#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/standing_grid.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
// A grid of a world's objects, settled and visited as a frame does: a region of 150 units
// around the origin, facing +Z, 5 units of it behind.
struct StandingGridFixture : ::testing::Test {
  World world;
  StandingGrid grid;
  std::int64_t frame = 0;
  StandingGrid::Region region{false, glm::vec3(0.0f), glm::vec3(0, 0, 1), 150.0f, 5.0f};

  Transform& Object(const glm::vec3& at, Transform* parent = nullptr) {
    Transform& t = world.CreateObject("o", parent).transform();
    t.SetPosition(at);
    return t;
  }
  // The positions each id was visited at, in one visit after the frame's settling.
  std::map<std::uint32_t, glm::vec3> Frame() {
    grid.Settle(++frame);
    std::map<std::uint32_t, glm::vec3> seen;
    grid.Visit(region, [&](std::uint32_t id, const glm::vec3& p) {
      EXPECT_EQ(seen.count(id), 0u) << "visited twice";
      seen[id] = p;
    });
    return seen;
  }
  void Settled() {
    for (std::int64_t i = 0; i <= StandingGrid::kStillFrames; ++i) Frame();
  }
};
}  // namespace

// Once they stand, far entries are never looked at, however many; near ones are, at the
// very position their transform gives.
TEST_F(StandingGridFixture, FarStandingEntries_AreNotVisited_NearOnesAreAtTheirPosition) {
  const std::uint32_t near = grid.Track(Object({3, 1, 20}));
  const std::uint32_t behind = grid.Track(Object({0, 0, -120}));  // in reach, but behind
  std::vector<std::uint32_t> far;
  for (int i = 0; i < 2000; ++i) far.push_back(grid.Track(Object({0.5f * i, 0, 400.0f + 3.0f * i})));
  EXPECT_EQ(Frame().size(), 2002u) << "new entries are moving: each is looked at";
  Settled();
  EXPECT_EQ(grid.movingCount(), 0u);
  const auto seen = Frame();
  ASSERT_EQ(seen.count(near), 1u);
  EXPECT_EQ(seen.at(near), glm::vec3(3, 1, 20));
  EXPECT_EQ(seen.count(behind), 0u);
  for (std::uint32_t id : far) EXPECT_EQ(seen.count(id), 0u);
  EXPECT_LE(grid.visitedLastTime(), 2u);

  region.everything = true;
  EXPECT_EQ(Frame().size(), 2002u);
}

// A standing entry that moves, itself or through an ancestor, is visited where it is now
// at the next visit, even from a far cell into the region; it stands again once still.
TEST_F(StandingGridFixture, AMovedEntry_IsVisitedAtItsNewPlace_AtTheNextVisit) {
  Transform& parent = Object({0, 0, 1000});
  Transform& child = Object({0, 0, 1000}, &parent);
  Transform& lone = Object({500, 0, 0});
  const std::uint32_t c = grid.Track(child);
  const std::uint32_t l = grid.Track(lone);
  Settled();
  EXPECT_TRUE(Frame().empty());

  parent.SetPosition({0, 0, 10});
  lone.SetLocalPosition({1, 2, 3});
  auto seen = Frame();
  ASSERT_EQ(seen.count(c), 1u);
  EXPECT_EQ(seen.at(c), glm::vec3(0, 0, 10));
  ASSERT_EQ(seen.count(l), 1u);
  EXPECT_EQ(seen.at(l), glm::vec3(1, 2, 3));
  EXPECT_EQ(grid.movingCount(), 2u);

  Settled();
  EXPECT_EQ(grid.movingCount(), 0u);
  lone.SetPosition({900, 0, 0});  // moving again: looked at every time, where it is
  seen = Frame();
  ASSERT_EQ(seen.count(l), 1u);
  EXPECT_EQ(seen.at(l), glm::vec3(900, 0, 0));
  EXPECT_EQ(seen.count(c), 1u);
}

// A visit that moves a standing entry (what an animator's pose could do) looks at it once,
// where it is after the move.
TEST_F(StandingGridFixture, AnEntryMovedDuringAVisit_IsLookedAtOnceWhereItIsNow) {
  Transform& mover = Object({0, 0, 10});
  Transform& moved = Object({0, 0, 2000});
  const std::uint32_t m = grid.Track(mover);
  const std::uint32_t other = grid.Track(moved);
  Settled();
  grid.Settle(++frame);
  std::map<std::uint32_t, glm::vec3> seen;
  grid.Visit(region, [&](std::uint32_t id, const glm::vec3& p) {
    if (id == m) moved.SetPosition({0, 0, 30});
    EXPECT_EQ(seen.count(id), 0u);
    seen[id] = p;
  });
  ASSERT_EQ(seen.count(other), 1u);
  EXPECT_EQ(seen.at(other), glm::vec3(0, 0, 30));
}

// Entries are shared by transform and live until the last user lets go; a freed entry's
// transform no longer tells the grid of its moves.
TEST_F(StandingGridFixture, SharedEntries_LiveUntilTheLastUntrack) {
  Transform& t = Object({0, 0, 10});
  const std::uint32_t a = grid.Track(t);
  EXPECT_EQ(grid.Track(t), a);
  EXPECT_EQ(grid.size(), 1u);
  grid.Untrack(a);
  EXPECT_EQ(grid.size(), 1u);
  EXPECT_EQ(t.indexWatcher(), &grid);
  grid.Untrack(a);
  EXPECT_EQ(grid.size(), 0u);
  EXPECT_EQ(t.indexWatcher(), nullptr);
  EXPECT_TRUE(Frame().empty());
}

// Users of one entry each visit only what they track: an animator's pass does not walk the
// models of coins that have no wings, nor the other way round.
TEST_F(StandingGridFixture, AVisitForOneKind_PassesEntriesOfOtherKindsOnly) {
  Transform& both = Object({0, 0, 10});
  Transform& first = Object({5, 0, 10});
  const std::uint32_t b = grid.Track(both, 1);
  EXPECT_EQ(grid.Track(both, 2), b);
  const std::uint32_t f = grid.Track(first, 1);
  for (bool standing : {false, true}) {
    if (standing) Settled();
    grid.Settle(++frame);
    std::vector<std::uint32_t> second;
    grid.Visit(region, 2, [&](std::uint32_t id, const glm::vec3&) { second.push_back(id); });
    EXPECT_EQ(second, std::vector<std::uint32_t>{b}) << (standing ? "standing" : "moving");
  }
  grid.Untrack(b, 2);
  grid.Settle(++frame);
  std::size_t visits = 0;
  grid.Visit(region, 2, [&](std::uint32_t, const glm::vec3&) { ++visits; });
  EXPECT_EQ(visits, 0u);
  EXPECT_EQ(grid.size(), 2u);
  (void)f;
}

// A view that flies along, turns round or jumps finds every standing entry it can see each
// frame, though the cells near it are searched for only now and then: entries in cells it
// reaches only now, behind it until it turned, or in a cell made after the search.
TEST_F(StandingGridFixture, AMovingView_FindsEveryStandingEntryItReaches_FrameByFrame) {
  std::vector<std::pair<std::uint32_t, Transform*>> entries;
  for (int i = 0; i < 400; ++i) {
    Transform& t = Object({static_cast<float>((i * 37) % 90) - 45.0f, static_cast<float>(i % 5), -1000.0f + 10.0f * i});
    entries.push_back({grid.Track(t), &t});
  }
  Settled();
  struct Step {
    const char* what;
    glm::vec3 move, forward;
    int frames;
  };
  const Step steps[] = {
      {"flying on", {0.3f, 0.0f, 2.5f}, {0, 0, 1}, 120},
      {"turned round", {0.0f, 0.0f, -1.5f}, {0, 0, -1}, 60},
      {"sideways, looking down", {1.0f, 0.0f, 0.0f}, glm::normalize(glm::vec3(0.2f, -0.9f, 0.4f)), 60},
      {"a jump past the kept cells", {0.0f, 0.0f, 700.0f}, {0, 0, 1}, 1},
      {"back again", {-3.0f, 0.0f, -4.0f}, {0, 0, -1}, 80},
  };
  bool added = false;
  for (const Step& step : steps)
    for (int f = 0; f < step.frames; ++f) {
      region.centre += step.move;
      region.forward = step.forward;
      if (!added && region.centre.z > 200.0f) {
        // Stands, in a cell of its own, while the view flies on towards it.
        Transform& late = Object({region.centre.x + 110.0f, 0.0f, region.centre.z + 200.0f});
        entries.push_back({grid.Track(late), &late});
        added = true;
      }
      const auto seen = Frame();
      for (const auto& [id, t] : entries) {
        const glm::vec3 d = t->position() - region.centre;
        if (glm::dot(d, d) > region.radius * region.radius || glm::dot(d, region.forward) < -region.behind) continue;
        EXPECT_EQ(seen.count(id), 1u) << step.what << ", frame " << f << ": entry at " << t->position().x << ", " << t->position().z;
      }
    }
  EXPECT_TRUE(added);
  EXPECT_EQ(grid.movingCount(), 0u);
  EXPECT_LT(grid.visitedLastTime(), 80u) << "only the cells near the view are visited";
}

// The kept search of the cells near a view leaves out cells with nothing in them; an entry
// that comes to stand in such a cell while the view holds still (or stays in the kept
// circle) is visited from the first frame it stands there.
TEST_F(StandingGridFixture, AnEntryStandingInACellThatWasEmpty_IsVisitedThoughTheViewHeldStill) {
  Transform& wanderer = Object({10, 0, 20});
  Transform& stayer = Object({-300, 0, 0});  // out of the region: a cell of its own
  const std::uint32_t w = grid.Track(wanderer);
  (void)grid.Track(stayer);
  Settled();
  ASSERT_EQ(Frame().count(w), 1u);
  wanderer.SetPosition({500, 0, 500});  // leaves its cell empty, out of the region
  Settled();
  EXPECT_EQ(Frame().count(w), 0u);
  for (const glm::vec3 back : {glm::vec3(12, 0, 25), glm::vec3(-40, 3, 60)}) {
    wanderer.SetPosition(back);
    for (std::int64_t i = 0; i <= 2 * StandingGrid::kStillFrames; ++i) {
      const auto seen = Frame();
      ASSERT_EQ(seen.count(w), 1u) << "frame " << i << " after the move, moving count " << grid.movingCount();
      EXPECT_EQ(seen.at(w), back);
    }
    EXPECT_EQ(grid.movingCount(), 0u) << "it stands again";
    wanderer.SetPosition({500, 0, 500});
    Settled();
  }
}

// Entries that start moving in different frames each stand kStillFrames settlings after the
// one that noticed their move, however many settlings in between find none due.
TEST_F(StandingGridFixture, EntriesStartingToMoveInDifferentFrames_EachStandAfterTheirOwnStillFrames) {
  std::vector<Transform*> movers;
  for (int i = 0; i < 5; ++i) {
    movers.push_back(&Object({5.0f * static_cast<float>(i), 0, 30}));
    (void)grid.Track(*movers.back());
  }
  Settled();
  ASSERT_EQ(grid.movingCount(), 0u);
  const int movedAt[] = {0, 3, 7, 8, 40};  // frames from here, each mover once
  for (int f = 0; f < 80; ++f) {
    for (std::size_t i = 0; i < movers.size(); ++i)
      if (movedAt[i] == f) movers[i]->SetPosition(movers[i]->position() + glm::vec3(0, 1, 0));
    const auto seen = Frame();
    std::size_t moving = 0;
    for (int at : movedAt) moving += at <= f && f < at + StandingGrid::kStillFrames;
    EXPECT_EQ(grid.movingCount(), moving) << "frame " << f;
    EXPECT_EQ(seen.size(), movers.size());
  }
}
