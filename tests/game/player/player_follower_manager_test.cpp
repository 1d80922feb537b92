/*
 * Steps a simulated run frame by frame to check the swarm behind the player: joining, chasing,
 * being lost to a knock-back and dancing at the end of the track. Make builds the player and
 * starts the run, Pickup and Join feed followers in, and the tests then read the manager's
 * Positions, Followers and Limit directly. Positions ties them together: the player's path goes in
 * newest first, and a follower steers by an older entry the later it joined. Most dance tests stop
 * the bee, so that its place is a fixed centre to measure from.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/animator.h"
#include "engine/physics/sphere_collider.h"
#include "game/player/player_follower_manager.h"
#include "game/track/i_follower.h"
#include "player_test_support.h"

namespace {
// Both pointers are null until Make runs and point into the world, so a test that resets the world
// has to call SetUp and Make again before using them.
struct SwarmTest : PlayerWorld {
  engine::SceneObject* player = nullptr;
  PlayerFollowerManager* swarm = nullptr;

  // The speed is set before the start is pressed. At 10 units a second the bee moves 1/6 unit in a
  // 1/60 s frame; 0 keeps it in place for the dances.
  void Make(float speed = 10.0f) {
    player = &Player<PlayerFollowerManager>();
    player->GetComponent<engine::SplineFollower>()->followSpeed = speed;
    swarm = player->GetComponent<PlayerFollowerManager>();
    Frames(1);
    PressStart();
  }
  // A follower pickup beside the track: a model child and a trigger collider.
  IFollower& Pickup(glm::vec3 at) {
    engine::SceneObject& o = world->CreateObject("Pickup");
    o.transform().SetPosition(at);
    // The model has to be child 0: the dance tests look there to see that it was hidden.
    world->CreateObject("Model", &o.transform());
    o.AddComponent<engine::SphereCollider>().SetIsTrigger(true);
    return o.AddComponent<IFollower>();
  }
  // The result is dropped without waiting. Followers and Limit are already up to date when the
  // call returns, while the joining pulse plays out over later frames.
  void Join(IFollower& f) { (void)swarm->AddNewFollower(f.transform()); }
};
}  // namespace

// The limit is exclusive: with no followers it is 30, so the history levels off at 29 entries
// however long the bee flies.
TEST_F(SwarmTest, WithoutFollowers_TheHistoryStillRecordsEveryFrame_NewestFirst_AndStaysBelowTheLimit) {
  Make();
  Frames(1);
  ASSERT_EQ(swarm->Positions.size(), 1u);
  EXPECT_EQ(swarm->Positions[0], player->transform().position());
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    ASSERT_LE(swarm->Positions.size(), 29u);
  }
  EXPECT_EQ(swarm->Positions.size(), 29u);
  EXPECT_GT(swarm->Positions[0].z, swarm->Positions[1].z) << "newest first";
}

TEST_F(SwarmTest, FollowersChaseThePositionOfEightFramesPerPlaceInTheSwarm_AndLookAtThePlayer) {
  Make();
  IFollower& a = Pickup({2, 0, -5});
  IFollower& b = Pickup({-2, 0, -5});
  Frames(1);
  Join(a);
  Join(b);
  // Two followers raise the limit from 30 to 45, which leaves room for the entries 8 and 16 that
  // they chase.
  EXPECT_EQ(swarm->Limit, 45);
  EXPECT_NEAR(swarm->Followers[0].offset.z, 2.0f, 1e-6f);
  EXPECT_NEAR(swarm->Followers[1].offset.z, 4.0f, 1e-6f);
  // With the frame before the joins this makes 21 entries, enough for the second follower, whose
  // entry 16 needs 17.
  Frames(20);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    engine::Transform& t = *swarm->Followers[i]._transform;
    const glm::vec3 before = t.position();
    Frames(1);
    // Read after the frame, because the newest position is recorded before the followers move.
    // Places 0 and 1 take entries 8 and 16, shifted by their offsets of 2 and 4 units along z.
    const glm::vec3 target = swarm->Positions[8 * (i + 1)] + swarm->Followers[i].offset;
    // One frame covers 5/60, a twelfth, of the remaining way, so a follower 6 units off its target
    // moves half a unit.
    const glm::vec3 expected = before + (target - before) * (kDt * 5.0f);
    EXPECT_NEAR(glm::distance(t.position(), expected), 0.0f, 1e-4f);
    const glm::vec3 toPlayer = glm::normalize(player->transform().position() - t.position());
    // Both vectors have unit length, so 0.999 allows an error of about 2.6 degrees.
    EXPECT_GT(glm::dot(t.forward(), toPlayer), 0.999f);
  }
  Frames(100);
  EXPECT_EQ(swarm->Positions.size(), 44u);
}

TEST_F(SwarmTest, AFollowerWhoseHistoryEntryIsNotThereYet_HoldsItsPlace) {
  Make();
  IFollower& a = Pickup({3, 1, 2});
  Frames(1);
  (void)swarm->LoseAllFollowers();  // the history starts empty
  Join(a);
  // Five entries are too few for the first place, which needs entry 8 and so nine of them; the ten
  // frames that follow make fifteen, and the chase begins.
  Frames(5);
  EXPECT_EQ(a.transform().position(), glm::vec3(3, 1, 2));
  Frames(10);
  EXPECT_NE(a.transform().position(), glm::vec3(3, 1, 2));
}

TEST_F(SwarmTest, AKnockBackLosesEveryFollowerOneByOne_InAbout400Milliseconds) {
  Make();
  std::vector<IFollower*> f = {&Pickup({1, 0, 0}), &Pickup({2, 0, 0}), &Pickup({3, 0, 0})};
  Frames(1);
  for (auto* p : f) Join(*p);
  Frames(30);
  (void)swarm->LoseAllFollowers();
  EXPECT_TRUE(swarm->Followers.empty());
  EXPECT_TRUE(swarm->Positions.empty());
  EXPECT_EQ(swarm->Limit, 30);
  // 400 / 3 = 133 ms apart: watch in 1 ms frames when each gets its body.
  std::vector<double> died(3, -1.0);
  // Taken after the loss has begun, so the times below count from the first follower's death. The
  // Rigidbody a follower gets is the sign that it has died.
  const double start = engine::Time::RealtimeSinceStartup();
  EXPECT_NE(f[0]->GetComponent<engine::Rigidbody>(), nullptr) << "the first dies at once";
  died[0] = 0.0;
  for (int ms = 0; ms < 500; ++ms) {
    // Steps of 1 ms keep the error of the measured times well inside the 3 ms tolerance; a normal
    // frame of about 17 ms would not.
    Frames(1, 0.001f);
    for (int i = 1; i < 3; ++i)
      if (died[i] < 0 && f[i]->GetComponent<engine::Rigidbody>()) died[i] = engine::Time::RealtimeSinceStartup() - start;
  }
  EXPECT_NEAR(died[1], 0.133, 0.003);
  EXPECT_NEAR(died[2], 0.266, 0.003);
  EXPECT_EQ(swarm->Positions.size(), 29u) << "the history starts again from empty";
}

TEST_F(SwarmTest, AKnockBackWithoutFollowers_DoesNothingAndWaitsNothing) {
  Make();
  // The task is kept here to show that it is complete on return, with no frame stepped.
  engine::Task<> loss = swarm->LoseAllFollowers();
  EXPECT_TRUE(loss.IsCompleted());
  EXPECT_EQ(swarm->Limit, 30);
}

TEST_F(SwarmTest, AJoinPulsesTheSwarmInJoiningOrder_AndOverlappingPulsesLeaveNoFollowerBigger) {
  Make();
  IFollower& a = Pickup({1, 0, 0});
  IFollower& b = Pickup({2, 0, 0});
  // A scale other than 1 shows that a pulse returns to the follower's own size and not to a fixed
  // one.
  a.transform().SetLocalScale(glm::vec3(0.8f));
  b.transform().SetLocalScale(glm::vec3(0.8f));
  Frames(1);
  Join(a);
  Seconds(0.2);
  Join(b);  // its pulse reaches a while a's own pulse is still on its way back
  // Now 0.35 s after the first join and 0.15 s after the second: the new pulse is on the first
  // follower and has yet to reach the second.
  Seconds(0.15);
  EXPECT_GT(a.transform().localScale().x, 0.85f) << "the first pulse reached the first follower";
  EXPECT_FLOAT_EQ(b.transform().localScale().x, 0.8f) << "the pulse reaches the second 0.3 s later";
  Seconds(2.0);
  EXPECT_NEAR(a.transform().localScale().x, 0.8f, 1e-4f);
  EXPECT_NEAR(b.transform().localScale().x, 0.8f, 1e-4f);
}

TEST_F(SwarmTest, TheEndDance_SendsEachFollowerWithinTenUnitsOfThePlayer_WhereItTurnsIntoADancer) {
  Make(0.0f);
  auto dancer = engine::Template::ParseText(
      R"({"name": "Dancer", "components": [{"type": "Animator", "states": [{"name": "HiveWaltz"}]}],
          "children": [{"name": "Model"}]})",
      "dancer.json");
  IFollower& a = Pickup({0, 0, -3});
  IFollower& b = Pickup({1, 0, -3});
  a.DancerPrefab = b.DancerPrefab = dancer;
  swarm->GroundHeight = -20.0f;  // no ground in reach: the spread alone
  Frames(1);
  Join(a);
  Join(b);
  Frames(40);
  auto* main = player->GetComponent<PlayerMain>();
  // Raised through PlayerMain and not by calling EndGameDance, so the link between the two is
  // tested as well.
  main->OnEndReachedAction.Invoke();
  Seconds(2.05);
  const glm::vec3 centre = player->transform().position();
  for (IFollower* f : {&a, &b}) {
    const glm::vec3 d = f->transform().position() - centre;
    EXPECT_LE(std::hypot(d.x, d.y), 10.0f + 1e-3f);
    EXPECT_NEAR(d.z, 0.0f, 1e-3f);
    EXPECT_FALSE(f->transform().GetChild(0)->gameObject().activeSelf()) << "its model gives way to a dancer";
  }
  Seconds(0.8);
  int dancing = 0;
  // IsPlaying adds 1 for each animator in the waltz, so the sum counts the dancers.
  for (auto* animator : world->FindObjectsOfType<engine::Animator>()) dancing += animator->IsPlaying("HiveWaltz");
  EXPECT_EQ(dancing, 2);
}

TEST_F(SwarmTest, TheEndDance_KeepsEveryDancerAboveTheGround_AndStillSpreadsThemAroundTheBee) {
  auto dancer = engine::Template::ParseText(R"({"name": "Dancer", "children": [{"name": "Model"}]})", "dancer.json");
  struct Case {
    float beeHeight, ground;
  };
  // The first bee is level with the ground, the last has plenty of room below. Ground at 2 shows
  // that heights are measured from GroundHeight and not from zero.
  for (const Case c : {Case{0.0f, 0.0f}, Case{3.0f, 0.0f}, Case{6.0f, 2.0f}, Case{12.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "bee at " << c.beeHeight << ", ground at " << c.ground);
    world.reset();
    SetUp();
    // The track is moved before Make, so the player starts at the height of the case.
    track->SetPoints({{0, c.beeHeight, 0}, {0, c.beeHeight, 100}, {0, c.beeHeight, 200}});
    Make(0.0f);
    swarm->GroundHeight = c.ground;
    std::vector<IFollower*> swarmed;
    for (int i = 0; i < 24; ++i) {
      IFollower& f = Pickup({0.1f * static_cast<float>(i), c.beeHeight, -3});
      f.DancerPrefab = dancer;
      swarmed.push_back(&f);
    }
    Frames(1);
    for (IFollower* f : swarmed) Join(*f);
    Frames(40);
    player->GetComponent<PlayerMain>()->OnEndReachedAction.Invoke();
    Seconds(2.05);
    const glm::vec3 centre = player->transform().position();
    const float lowest = c.ground + PlayerFollowerManager::kDanceClearance;
    // All four start at the bee itself, so a side that no dancer takes stays 0 and fails its
    // check.
    float left = 0, right = 0, below = 0, above = 0;
    for (IFollower* f : swarmed) {
      const glm::vec3 d = f->transform().position() - centre;
      EXPECT_GE(centre.y + d.y, lowest - 1e-3f) << "under the meadow";
      // A bee lower than the lowest dancing height has its dancers lifted above it, which can take
      // them past ten units, so the distance is checked only for a bee high enough.
      if (c.beeHeight >= lowest) EXPECT_LE(std::hypot(d.x, d.y), 10.0f + 1e-3f);
      left = std::min(left, d.x);
      right = std::max(right, d.x);
      below = std::min(below, d.y);
      above = std::max(above, d.y);
    }
    EXPECT_LT(left, -4.0f);
    EXPECT_GT(right, 4.0f);
    EXPECT_GT(above, 4.0f);
    // Where the ground leaves room under the bee, dancers still go there.
    if (c.beeHeight - lowest > 4.0f) EXPECT_LT(below, -2.0f);
  }
}

// A small swarm still makes a figure: three dancers take evenly spaced places on a ring
// around the bee (none bunched, the bee inside their triangle), above the ground; a swarm
// of seven as well.
TEST_F(SwarmTest, TheEndDanceOfASmallSwarm_SpacesTheDancersEvenlyAroundTheBee) {
  auto dancer = engine::Template::ParseText(R"({"name": "Dancer", "children": [{"name": "Model"}]})", "dancer.json");
  struct Case {
    int count;
    float yaw;  // of the bee's way when it ends: a stretch that turns from the level's axes
  };
  // The turned case fails if the ring is laid along the world's x axis instead of across the bee's
  // way.
  for (const Case& c : {Case{3, 0.0f}, Case{7, 0.0f}, Case{3, 40.0f}}) {
    SCOPED_TRACE(testing::Message() << c.count << " followers, the way turned " << c.yaw);
    world.reset();
    SetUp();
    Make(0.0f);
    swarm->GroundHeight = 0.0f;
    std::vector<IFollower*> swarmed;
    for (int i = 0; i < c.count; ++i) {
      IFollower& f = Pickup({0.1f * static_cast<float>(i), 0, -3});
      f.DancerPrefab = dancer;
      swarmed.push_back(&f);
    }
    Frames(1);
    for (IFollower* f : swarmed) Join(*f);
    Frames(40);
    player->transform().SetRotation(glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)));
    const glm::vec3 bee = player->transform().position();
    // Taken before the dance begins, so the places are judged by the way the bee faced at its end.
    const glm::vec3 across = player->transform().right(), ahead = player->transform().forward();
    player->GetComponent<PlayerMain>()->OnEndReachedAction.Invoke();
    Seconds(2.05);
    glm::vec2 sum(0.0f);
    float nearest = 1e9f;
    for (std::size_t i = 0; i < swarmed.size(); ++i) {
      const glm::vec3 p = swarmed[i]->transform().position();
      const glm::vec3 d = p - bee;
      EXPECT_GE(p.y, PlayerFollowerManager::kDanceClearance - 1e-3f) << "under the meadow";
      // Upright across the way: as far from the camera behind the bee as the bee is.
      EXPECT_NEAR(glm::dot(d, ahead), 0.0f, 1e-3f);
      EXPECT_LE(std::fabs(glm::dot(d, across)), PlayerFollowerManager::kRingRadius.x + 1e-3f) << "in the view";
      // Offsets across the way cancel on an even ring: three places at 90, 210 and 330 degrees
      // give 0, -0.87 and 0.87 of the radius.
      sum += glm::vec2(glm::dot(d, across), p.y);
      for (std::size_t j = 0; j < i; ++j)
        nearest = std::min(nearest, glm::distance(p, swarmed[j]->transform().position()));
    }
    const glm::vec2 mid = sum / static_cast<float>(c.count);
    EXPECT_NEAR(mid.x, 0.0f, 1e-2f) << "centred across the bee";
    // Evenly spaced on the ring: no two closer than its narrowest spacing allows.
    const float side = 2.0f * PlayerFollowerManager::kRingRadius.y * std::sin(3.14159265f / static_cast<float>(c.count));
    // The bound is the side of a regular polygon in a circle of the ring's y radius: 1.73 radii
    // for three dancers, 0.87 for seven.
    EXPECT_GE(nearest, side - 1e-2f);
  }
}

TEST_F(SwarmTest, TheEndDanceWithoutFollowers_OnlyWaitsAFrame) {
  Make(0.0f);
  swarm->EndGameDance();
  Frames(1);
  // No routine may be left running once the single frame has passed.
  EXPECT_EQ(world->routines().runningCount(), 0u);
}
