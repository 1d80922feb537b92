#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

using namespace engine;

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
glm::mat4 Walked(const Transform& t) {
  const glm::mat4 local = Transform::LocalMatrix(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? Walked(*t.parent()) * local : local;
}

// Two copies of a scene of members under three kinds of parent (a turned, sized and moved
// one, one nested below it, none), each member with a body part below it: one copy is
// placed by SetWorldPlacements, the other member by member with SetPosition and SetRotation.
struct TwinScenes {
  World world;
  Transform* parents[2][3] = {};
  std::vector<Transform*> members[2], parts[2];

  explicit TwinScenes(const std::vector<int>& parentOf) {
    for (int copy = 0; copy < 2; ++copy) {
      Transform& outer = world.CreateObject("outer").transform();
      outer.SetLocalPosition({10, -2, 35});
      outer.SetLocalRotation(Transform::Euler({5, 130, -12}));
      outer.SetLocalScale({0.6f, 0.6f, 0.6f});
      Transform& inner = world.CreateObject("inner", &outer).transform();
      inner.SetLocalPosition({0, 1, 0.25f});
      inner.SetLocalRotation(Transform::Euler({0, -33, 7}));
      inner.SetLocalScale({1, 2, 1});
      parents[copy][0] = &outer;
      parents[copy][1] = &inner;
      for (std::size_t i = 0; i < parentOf.size(); ++i) {
        Transform* parent = parentOf[i] < 2 ? parents[copy][parentOf[i]] : nullptr;
        Transform& member = world.CreateObject("member", parent).transform();
        member.SetLocalPosition({0.5f * static_cast<float>(i), 0, -1});
        Transform& part = world.CreateObject("part", &member).transform();
        part.SetLocalPosition({0, 1, 0.3f});
        part.SetLocalRotation(Transform::Euler({0, 0, 20}));
        members[copy].push_back(&member);
        parts[copy].push_back(&part);
        // Every part read, so that the placing must mark what it changed stale again.
        (void)member.position(), (void)member.rotation(), (void)member.localToWorldMatrix();
        (void)part.position(), (void)part.rotation(), (void)part.localToWorldMatrix();
      }
    }
  }
};
}  // namespace

// The packed pass must leave each member exactly as one SetPosition and one SetRotation
// would: the same local placement and world reads to the bit, its kept world position
// marked stale again by a later move above it, and the parts below following the move.
// Runs of one parent longer and shorter than the four lanes, a parent changing mid-run,
// members skipped, turns not of unit length (and one of no length), all in one call, on
// members left stale by a move of their parents.
TEST(TransformSetWorldPlacements, PlacesEachMemberAsSetPositionAndSetRotationWould) {
  const std::vector<int> parentOf = {0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2};
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> turns;
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    const float f = static_cast<float>(i);
    positions.push_back({3.0f * std::sin(f), 0.25f * f - 1.0f, 40.0f - 1.7f * f});
    turns.push_back(glm::quat(1.0f + 0.1f * f, 0.3f * std::cos(f), -0.2f * f, 0.05f));
  }
  turns[4] = glm::quat(0, 0, 0, 0);
  turns[7] = glm::quat(-0.0f, 0, 1, -0.0f);
  positions[11] = glm::vec3(-0.0f, 0.0f, 1e-30f);
  TwinScenes scenes(parentOf);
  // The parents moved since the members were last read: every member is stale when placed.
  for (int copy = 0; copy < 2; ++copy) scenes.parents[copy][0]->SetLocalPosition({11, -2, 34});
  std::vector<Transform*> packed = scenes.members[0];
  const std::vector<std::size_t> skipped = {2, 9};
  for (std::size_t i : skipped) packed[i] = nullptr;
  Transform::SetWorldPlacements(packed.data(), positions.data(), turns.data(), packed.size());
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    if (!packed[i]) continue;
    scenes.members[1][i]->SetPosition(positions[i]);
    scenes.members[1][i]->SetRotation(turns[i]);
  }
  // First the kept positions of the placed alone (reading them leaves every mark as it
  // stands), then a move above: the kept positions must follow it.
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    SCOPED_TRACE(i);
    if (!packed[i]) continue;
    EXPECT_TRUE(SameBits(scenes.members[0][i]->localPosition(), scenes.members[1][i]->localPosition()));
    EXPECT_TRUE(SameBits(scenes.members[0][i]->localRotation(), scenes.members[1][i]->localRotation()));
    EXPECT_TRUE(SameBits(scenes.members[0][i]->position(), scenes.members[1][i]->position()));
  }
  for (std::size_t i : skipped) EXPECT_EQ(scenes.members[0][i]->localPosition(), glm::vec3(0.5f * static_cast<float>(i), 0, -1));
  EXPECT_EQ(scenes.members[0][4]->localRotation(), glm::quat(1, 0, 0, 0)) << "a turn of no length is no turn";
  for (int copy = 0; copy < 2; ++copy) {
    scenes.parents[copy][0]->SetLocalPosition({-4, 0, 12});
    scenes.parents[copy][1]->SetLocalPosition({0, 1.5f, -2});
  }
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "after the parents moved, member " << i);
    const Transform& a = *scenes.members[0][i];
    const Transform& b = *scenes.members[1][i];
    EXPECT_TRUE(SameBits(a.position(), b.position()));
    EXPECT_TRUE(SameBits(a.position(), a.parent() ? glm::vec3(Walked(*a.parent()) * glm::vec4(a.localPosition(), 1.0f))
                                                  : a.localPosition()));
    EXPECT_TRUE(SameBits(a.rotation(), b.rotation()));
    EXPECT_EQ(a.localToWorldMatrix(), Walked(a));
    const Transform& part = *scenes.parts[0][i];
    EXPECT_TRUE(SameBits(part.position(), scenes.parts[1][i]->position()));
    EXPECT_EQ(part.localToWorldMatrix(), Walked(part));
  }
}

namespace {
struct CountingWatcher final : Transform::Watcher {
  std::vector<int> told;
  explicit CountingWatcher(std::size_t n) : told(n, 0) {}
  void TransformMoved(std::uint32_t tag) override { ++told[tag]; }
};
}  // namespace

// A swarm placed frame after frame: the packed pass keeps the parent's inverse between runs
// and leaves the marking out where the member is already stale, so over frames in which the
// parent stands, moves, turns, comes back to an earlier placement to the bit and takes turns
// with a second parent, while the members' body parts are read on some frames and watchers
// on members and parts sync on others, every placement must be the bits SetPosition and
// SetRotation give, and every watcher must be told exactly as often.
TEST(TransformSetWorldPlacements, FrameAfterFrame_WithParentsMovingAndPartsReadBetween_MatchesThePlainSetters) {
  const std::vector<int> parentOf = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
  TwinScenes scenes(parentOf);
  const std::size_t n = parentOf.size();
  CountingWatcher watchers[2] = {CountingWatcher(2 * n), CountingWatcher(2 * n)};
  for (int copy = 0; copy < 2; ++copy)
    for (std::size_t i = 0; i < n; ++i) {
      scenes.members[copy][i]->SetWatcher(&watchers[copy], static_cast<std::uint32_t>(i));
      scenes.parts[copy][i]->SetWatcher(&watchers[copy], static_cast<std::uint32_t>(n + i));
    }
  const glm::vec3 outerAt[] = {{10, -2, 35}, {11, -2, 34}, {10, -2, 35}};
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const float f = static_cast<float>(frame);
    for (int copy = 0; copy < 2; ++copy) {
      Transform& outer = *scenes.parents[copy][0];
      Transform& inner = *scenes.parents[copy][1];
      if (frame % 7 == 3) outer.SetLocalPosition(outerAt[(frame / 7) % 3]);
      if (frame % 11 == 5) outer.SetLocalRotation(Transform::Euler({5, 130.0f + f, -12}));
      if (frame % 13 == 8) inner.SetLocalScale({1, 2.0f + 0.1f * f, 1});
    }
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> turns;
    for (std::size_t i = 0; i < n; ++i) {
      const float g = static_cast<float>(i) + 0.3f * f;
      positions.push_back({3.0f * std::sin(g), 0.5f * std::cos(g), 30.0f - f - static_cast<float>(i)});
      turns.push_back(glm::normalize(glm::quat(1.0f, 0.2f * std::sin(g), 0.4f * std::cos(g), 0.1f)));
    }
    // Only the first parent's members on odd frames: the two parents take turns in the runs.
    const std::size_t placedCount = frame % 2 ? 6 : n;
    Transform::SetWorldPlacements(scenes.members[0].data(), positions.data(), turns.data(), placedCount);
    for (std::size_t i = 0; i < placedCount; ++i) {
      scenes.members[1][i]->SetPosition(positions[i]);
      scenes.members[1][i]->SetRotation(turns[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const Transform* a = scenes.members[0][i];
      const Transform* b = scenes.members[1][i];
      EXPECT_TRUE(SameBits(a->localPosition(), b->localPosition()));
      EXPECT_TRUE(SameBits(a->localRotation(), b->localRotation()));
      if ((frame + static_cast<int>(i)) % 3 == 0) {
        EXPECT_TRUE(SameBits(scenes.parts[0][i]->position(), scenes.parts[1][i]->position()));
        EXPECT_TRUE(SameBits(scenes.parts[0][i]->rotation(), scenes.parts[1][i]->rotation()));
        EXPECT_EQ(scenes.parts[0][i]->localToWorldMatrix(), Walked(*scenes.parts[0][i]));
      }
      if ((frame + static_cast<int>(i)) % 4 == 1) {
        EXPECT_TRUE(SameBits(a->position(), b->position()));
        EXPECT_EQ(a->localToWorldMatrix(), Walked(*a));
      }
      for (int copy = 0; copy < 2; ++copy) {
        if ((frame + static_cast<int>(i)) % 5 == 2) scenes.members[copy][i]->MarkSynced();
        if ((frame + static_cast<int>(i)) % 6 == 4) scenes.parts[copy][i]->MarkSynced();
      }
    }
    EXPECT_EQ(watchers[0].told, watchers[1].told);
  }
}

// Turned toward a target in the placement's own lanes, each member must get the bits of
// SetPosition and SetRotation with the scalar LookRotationUp of its way to the target:
// members under a turned and sized parent, one nested below it and none, in runs longer and
// shorter than the lanes, with members skipped, and among them members straight below and
// above the target, near and far, and one a hair off it (the lanes the scalar form takes
// another way, and one that squares to almost nothing).
TEST(TransformSetWorldPlacements, FacingATarget_TurnsEachMemberAsLookRotationUpOfItsWayWould) {
  const std::vector<int> parentOf = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2};
  const glm::vec3 target(1.5f, 2.0f, 20.0f);
  std::vector<glm::vec3> positions;
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    const float f = static_cast<float>(i);
    positions.push_back({3.0f * std::sin(f), 0.25f * f - 1.0f, 40.0f - 1.7f * f});
  }
  positions[1] = target + glm::vec3(0, -5, 0);        // straight below
  positions[6] = target + glm::vec3(0, 3, 0);         // straight above
  positions[7] = target + glm::vec3(0, 1e-3f, 0);     // straight above, close
  positions[13] = target + glm::vec3(1e-4f, 7, 0);    // steep, though not straight
  positions[20] = target + glm::vec3(0, 0, -1e-20f);  // a way too short to square
  positions[23] = target + glm::vec3(0, -2, 0);
  TwinScenes scenes(parentOf);
  for (int copy = 0; copy < 2; ++copy) scenes.parents[copy][0]->SetLocalPosition({11, -2, 34});
  std::vector<Transform*> packed = scenes.members[0];
  const std::vector<std::size_t> skipped = {3, 15};
  for (std::size_t i : skipped) packed[i] = nullptr;
  Transform::SetWorldPlacementsFacing(packed.data(), positions.data(), target, packed.size());
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    if (!packed[i]) continue;
    scenes.members[1][i]->SetPosition(positions[i]);
    scenes.members[1][i]->SetRotation(Transform::LookRotationUp(target - positions[i]));
  }
  for (std::size_t i = 0; i < parentOf.size(); ++i) {
    SCOPED_TRACE(i);
    const Transform& a = *scenes.members[0][i];
    const Transform& b = *scenes.members[1][i];
    EXPECT_TRUE(SameBits(a.localPosition(), b.localPosition()));
    EXPECT_TRUE(SameBits(a.localRotation(), b.localRotation()));
    EXPECT_TRUE(SameBits(a.position(), b.position()));
    EXPECT_TRUE(SameBits(a.rotation(), b.rotation()));
    EXPECT_TRUE(SameBits(scenes.parts[0][i]->position(), scenes.parts[1][i]->position()));
  }
  for (std::size_t i : skipped) EXPECT_EQ(scenes.members[0][i]->localPosition(), glm::vec3(0.5f * static_cast<float>(i), 0, -1));
}
