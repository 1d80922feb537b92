#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

using namespace engine;

namespace {
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST(Transform, WorldPlacementComposesParents) {
  World world;
  auto& parent = world.CreateObject("p");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalRotation(Transform::Euler({0, 90, 0}));
  parent.transform().SetLocalScale({2, 2, 2});
  auto& child = world.CreateObject("c", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // Turning 90 degrees about Y takes forward (+Z) to right (+X).
  ExpectNear(child.transform().position(), {12, 0, 0});
  ExpectNear(child.transform().forward(), {1, 0, 0});
  ExpectNear(child.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 0});
}

TEST(Transform, SetParentKeepWorld_KeepsPlacement_OtherwiseKeepsLocal) {
  World world;
  auto& a = world.CreateObject("a");
  a.transform().SetLocalPosition({5, 0, 0});
  auto& b = world.CreateObject("b");
  b.transform().SetLocalPosition({1, 2, 3});
  b.transform().SetParent(&a.transform(), true);
  ExpectNear(b.transform().position(), {1, 2, 3});
  ExpectNear(b.transform().localPosition(), {-4, 2, 3});
  auto& c = world.CreateObject("c");
  c.transform().SetLocalPosition({1, 2, 3});
  c.transform().SetParent(&a.transform(), false);
  ExpectNear(c.transform().position(), {6, 2, 3});
  EXPECT_EQ(a.transform().GetChild(0), &b.transform());
  EXPECT_EQ(a.transform().GetChild(1), &c.transform());
  EXPECT_EQ(a.transform().GetChild(2), nullptr);
}

TEST(Transform, SetParent_RefusesACycle) {
  World world;
  auto& a = world.CreateObject("a");
  auto& b = world.CreateObject("b", &a.transform());
  EXPECT_FALSE(a.transform().SetParent(&b.transform()));
  EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST(Transform, LookAt_PointsForwardAtTheTarget) {
  World world;
  auto& a = world.CreateObject("a");
  a.transform().SetPosition({0, 0, 0});
  a.transform().LookAt(glm::vec3(3, 4, 0));
  ExpectNear(a.transform().forward(), glm::normalize(glm::vec3(3, 4, 0)));
  a.transform().LookAt(glm::vec3(0, 0, 0));  // own position: unchanged, no NaN
  ExpectNear(a.transform().forward(), glm::normalize(glm::vec3(3, 4, 0)));
}

TEST(Transform, EulerRoundTrips) {
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(350, 5, 180)}) {
    glm::vec3 back = Transform::ToEuler(Transform::Euler(e));
    glm::quat q1 = Transform::Euler(e), q2 = Transform::Euler(back);
    EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Transform, ReparentingUnderAnInactiveParent_Deactivates) {
  World world;
  auto& off = world.CreateObject("off");
  off.SetActive(false);
  auto& a = world.CreateObject("a");
  EXPECT_TRUE(a.activeInHierarchy());
  a.transform().SetParent(&off.transform());
  EXPECT_FALSE(a.activeInHierarchy());
  EXPECT_TRUE(a.activeSelf());
}

TEST(TransformLookRotationUp, TurnsAsTheTransformsLookRotationDoes) {
  const glm::vec3 directions[] = {{0, 0, 1},   {0, 0, -1},  {1, 0, 0},  {-1, 0, 0},    {3, 2, 1},     {-3, -2, 1},
                                  {1, -5, -2}, {0.2f, 9, 0}, {0, -4, 3}, {-7, 0.5f, -7}, {0.001f, 1, 0}, {5, 0, -0.01f}};
  for (const glm::vec3& d : directions) {
    SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
    const glm::quat a = Transform::LookRotationUp(d);
    const glm::quat b = Transform::LookRotation(d);
    EXPECT_GT(std::fabs(glm::dot(a, b)), 1.0f - 1e-5f);
    EXPECT_NEAR(glm::length(a), 1.0f, 1e-5f);
  }
}

// The packed form turns a swarm at once; its turns must be the very bits of the one at a
// time form (the swarm's positions feed the triggers), also straight up or down, for no
// direction, for signed zeros and in the last few that do not fill the lanes.
TEST(TransformLookRotationUp, ManyAtOnce_GiveTheSameBitsAsOneAtATime) {
  std::vector<glm::vec3> directions = {{0, 0, 0}, {0, 1, 0}, {0, -3, 0}, {-0.0f, 0, -0.0f}, {0, 0, -0.0f},
                                       {1e-4f, 1, 0}, {0, 1, 1e-2f}, {-0.0f, -2, 5}, {1e-30f, 0, -1e-30f}};
  std::uint32_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 20.0f - 10.0f;
  };
  while (directions.size() < 4 * 64 + 3) directions.push_back({next(), next() * 0.5f, next()});
  std::vector<glm::quat> turns(directions.size());
  Transform::LookRotationsUp(directions.data(), turns.data(), directions.size());
  for (std::size_t i = 0; i < directions.size(); ++i) {
    SCOPED_TRACE(i);
    const glm::quat one = Transform::LookRotationUp(directions[i]);
    EXPECT_EQ(std::memcmp(&one, &turns[i], sizeof one), 0)
        << one.w << " " << one.x << " " << one.y << " " << one.z << " against " << turns[i].w << " " << turns[i].x << " "
        << turns[i].y << " " << turns[i].z;
  }
}

namespace {
// The world placement worked out from scratch, up the hierarchy, as a reference for the
// placement a transform keeps between reads.
glm::mat4 WalkedMatrix(const Transform& t) {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                    glm::scale(glm::mat4(1.0f), t.localScale());
  return t.parent() ? WalkedMatrix(*t.parent()) * local : local;
}
glm::quat WalkedRotation(const Transform& t) {
  return t.parent() ? glm::normalize(WalkedRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}
glm::vec3 WalkedScale(const Transform& t) { return t.parent() ? WalkedScale(*t.parent()) * t.localScale() : t.localScale(); }
}  // namespace

// Each change lands on one level of a three-deep chain after every part of the leaf's
// placement (and, in some rows, only one part of an ancestor's) was read and kept; the
// leaf must then read exactly what a walk up the hierarchy gives.
TEST(Transform, KeptWorldPlacement_FollowsEveryChangeAboveIt) {
  struct Case {
    const char* name;
    int level;  // 0 root, 1 middle, 2 leaf
    void (*change)(Transform&, Transform& other);
    bool readRootRotationOnly;  // the root's other parts stay unread before the change
  };
  const Case cases[] = {
      {"root moves", 0, [](Transform& t, Transform&) { t.SetLocalPosition({3, -1, 2}); }, false},
      {"root turns, only its turn read", 0, [](Transform& t, Transform&) { t.SetLocalRotation(Transform::Euler({10, 50, 0})); }, true},
      {"root scales, only its turn read", 0, [](Transform& t, Transform&) { t.SetLocalScale({1, 3, 1}); }, true},
      {"middle turns by Euler", 1, [](Transform& t, Transform&) { t.SetLocalEulerAngles({0, 0, 30}); }, false},
      {"middle rotates", 1, [](Transform& t, Transform&) { t.Rotate({15, 0, 0}); }, false},
      {"middle placed in world", 1, [](Transform& t, Transform&) { t.SetPosition({-4, 4, 0}); }, false},
      {"middle reparented, local kept", 1, [](Transform& t, Transform& other) { (void)t.SetParent(&other, false); }, false},
      {"middle reparented, world kept", 1, [](Transform& t, Transform& other) { (void)t.SetParent(&other, true); }, false},
      {"middle to the root of the scene", 1, [](Transform& t, Transform&) { (void)t.SetParent(nullptr, false); }, false},
      {"leaf itself turns in world", 2, [](Transform& t, Transform&) { t.SetRotation(Transform::Euler({0, 120, 0})); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& root = world.CreateObject("root");
    auto& other = world.CreateObject("other");
    other.transform().SetLocalPosition({0, 7, 0});
    other.transform().SetLocalRotation(Transform::Euler({0, 0, 45}));
    auto& middle = world.CreateObject("middle", &root.transform());
    auto& leaf = world.CreateObject("leaf", &middle.transform());
    root.transform().SetLocalPosition({10, 0, 0});
    root.transform().SetLocalRotation(Transform::Euler({0, 90, 0}));
    root.transform().SetLocalScale({2, 2, 2});
    middle.transform().SetLocalPosition({0, 1, 1});
    leaf.transform().SetLocalPosition({0, 0, 3});
    leaf.transform().SetLocalRotation(Transform::Euler({20, 0, 0}));
    Transform& l = leaf.transform();
    if (c.readRootRotationOnly) {
      (void)root.transform().rotation();
      (void)l.rotation();
    } else {
      (void)root.transform().localToWorldMatrix();
      (void)l.position(), (void)l.rotation(), (void)l.lossyScale(), (void)l.localToWorldMatrix();
    }
    Transform* levels[] = {&root.transform(), &middle.transform(), &leaf.transform()};
    c.change(*levels[c.level], other.transform());
    EXPECT_EQ(l.localToWorldMatrix(), WalkedMatrix(l));
    EXPECT_EQ(l.rotation(), WalkedRotation(l));
    EXPECT_EQ(l.lossyScale(), WalkedScale(l));
    EXPECT_EQ(l.position(), glm::vec3(WalkedMatrix(*l.parent()) * glm::vec4(l.localPosition(), 1.0f)));
  }
}

// A change marks only the parts it reaches (a move leaves turns and sizes below kept), so
// runs of changes on different levels, each followed by reads of only some parts, must
// still leave every part of the leaf equal to a walk up the hierarchy.
TEST(Transform, KeptParts_AfterRunsOfMovesTurnsAndSizes_MatchAWalk) {
  using Change = void (*)(Transform&);
  const Change move = [](Transform& t) { t.SetLocalPosition(t.localPosition() + glm::vec3(1, -2, 0.5f)); };
  const Change turn = [](Transform& t) { t.SetLocalRotation(t.localRotation() * Transform::Euler({5, 25, -10})); };
  const Change size = [](Transform& t) { t.SetLocalScale(t.localScale() * glm::vec3(1.5f, 0.5f, 2)); };
  const Change both = [](Transform& t) {
    t.SetLocalPositionAndRotation(t.localPosition() + glm::vec3(0, 1, 2), t.localRotation() * Transform::Euler({0, 40, 0}));
  };
  enum Read { kTurnOnly, kPositionOnly, kScaleOnly, kEverything };
  struct Step {
    int level;  // 0 root, 1 middle, 2 leaf
    Change change;
    Read read;  // what of the middle and the leaf is read after the change
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"root moves with turns kept, then turns", {{0, move, kTurnOnly}, {0, turn, kEverything}}},
      {"middle moves, then the root turns", {{1, move, kPositionOnly}, {0, turn, kEverything}}},
      {"root sizes with positions kept, then the middle turns", {{0, size, kPositionOnly}, {1, turn, kEverything}}},
      {"leaf turns, the middle moves, the root sizes", {{2, turn, kTurnOnly}, {1, move, kScaleOnly}, {0, size, kEverything}}},
      {"middle moved and turned at once, then moved", {{1, both, kTurnOnly}, {1, move, kTurnOnly}, {0, both, kEverything}}},
      {"leaf moved and turned at once, then the middle sizes", {{2, both, kPositionOnly}, {1, size, kEverything}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& root = world.CreateObject("root");
    auto& middle = world.CreateObject("middle", &root.transform());
    auto& leaf = world.CreateObject("leaf", &middle.transform());
    root.transform().SetLocalPosition({10, 0, 0});
    root.transform().SetLocalRotation(Transform::Euler({0, 90, 0}));
    middle.transform().SetLocalPosition({0, 1, 1});
    middle.transform().SetLocalScale({1, 2, 1});
    leaf.transform().SetLocalPosition({0, 0, 3});
    leaf.transform().SetLocalRotation(Transform::Euler({20, 0, 0}));
    Transform* levels[] = {&root.transform(), &middle.transform(), &leaf.transform()};
    Transform& l = leaf.transform();
    (void)l.localToWorldMatrix(), (void)l.position(), (void)l.rotation(), (void)l.lossyScale();
    for (const Step& s : c.steps) {
      s.change(*levels[s.level]);
      for (Transform* t : {&middle.transform(), &l}) {
        if (s.read == kTurnOnly || s.read == kEverything) {
          EXPECT_EQ(t->rotation(), WalkedRotation(*t));
        }
        if (s.read == kPositionOnly || s.read == kEverything) {
          EXPECT_EQ(t->position(), glm::vec3(WalkedMatrix(*t->parent()) * glm::vec4(t->localPosition(), 1.0f)));
        }
        if (s.read == kScaleOnly || s.read == kEverything) {
          EXPECT_EQ(t->lossyScale(), WalkedScale(*t));
        }
        if (s.read == kEverything) {
          EXPECT_EQ(t->localToWorldMatrix(), WalkedMatrix(*t));
        }
      }
    }
  }
}

// A swarm member moved and turned every frame while only one of its body parts (or a part
// of a part) is read in between, a different one each frame: the marking may stop at a
// member whose parts below are all still stale, and must not once one of them was read.
TEST(Transform, KeptParts_OfAMemberMovedEveryFrame_WithOnePartReadInBetween_MatchAWalk) {
  World world;
  auto& spawn = world.CreateObject("spawn");
  spawn.transform().SetLocalPosition({0, 0, 4});
  auto& member = world.CreateObject("member", &spawn.transform());
  member.transform().SetLocalScale(glm::vec3(0.6f));
  auto& model = world.CreateObject("model", &member.transform());
  std::vector<Transform*> parts;
  for (int i = 0; i < 3; ++i) {
    auto& part = world.CreateObject("part", &model.transform());
    part.transform().SetLocalPosition({0.1f * static_cast<float>(i), 0.2f, 0.3f});
    part.transform().SetLocalRotation(Transform::Euler({10.0f * static_cast<float>(i), 5, 0}));
    parts.push_back(&part.transform());
  }
  auto& pupil = world.CreateObject("pupil", parts[1]);
  pupil.transform().SetLocalPosition({0, 0, 0.4f});
  parts.push_back(&pupil.transform());
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    const float f = static_cast<float>(frame);
    member.transform().SetLocalPositionAndRotation({f, 1, -f}, Transform::Euler({0, 15.0f * f, 3.0f * f}));
    if (frame % 5 == 0) model.transform().SetLocalPosition({0, 0.1f * f, 0});
    Transform& t = *parts[static_cast<std::size_t>(frame) % parts.size()];
    switch (frame / static_cast<int>(parts.size()) % 3) {
      case 0: EXPECT_EQ(t.rotation(), WalkedRotation(t)); break;
      case 1: EXPECT_EQ(t.position(), glm::vec3(WalkedMatrix(*t.parent()) * glm::vec4(t.localPosition(), 1.0f))); break;
      default: EXPECT_EQ(t.localToWorldMatrix(), WalkedMatrix(t)); break;
    }
    EXPECT_EQ(model.transform().rotation(), WalkedRotation(model.transform()));
  }
  for (Transform* t : parts) {
    EXPECT_EQ(t->localToWorldMatrix(), WalkedMatrix(*t));
    EXPECT_EQ(t->rotation(), WalkedRotation(*t));
  }
}

// A watcher hears of the first change of its transform's world placement after each sync,
// whichever part the change reaches and whatever was read in between, and only once.
TEST(Transform, Watcher_ToldOnceOfTheFirstMoveAfterEachSync_WhateverPartChanged) {
  struct Counter final : Transform::Watcher {
    int told = 0;
    void TransformMoved(std::uint32_t) override { ++told; }
  } counter;
  World world;
  auto& root = world.CreateObject("root");
  auto& middle = world.CreateObject("middle", &root.transform());
  auto& leaf = world.CreateObject("leaf", &middle.transform());
  Transform& l = leaf.transform();
  l.SetWatcher(&counter, 7);
  l.MarkSynced();
  root.transform().SetLocalRotation(Transform::Euler({0, 30, 0}));
  EXPECT_EQ(counter.told, 1) << "a turn above";
  root.transform().SetLocalPosition({1, 0, 0});
  EXPECT_EQ(counter.told, 1) << "told already since the last sync";
  l.MarkSynced();
  (void)l.rotation();
  root.transform().SetLocalPosition({2, 0, 0});
  EXPECT_EQ(counter.told, 2) << "a move above with the turn kept";
  l.MarkSynced();
  middle.transform().SetLocalScale({2, 2, 2});
  middle.transform().SetLocalPositionAndRotation({0, 1, 0}, Transform::Euler({10, 0, 0}));
  EXPECT_EQ(counter.told, 3) << "a size change above, once";
  l.MarkSynced();
  l.SetLocalRotation(Transform::Euler({0, 0, 5}));
  EXPECT_EQ(counter.told, 4) << "its own turn";
}
