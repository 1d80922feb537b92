#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "game/player/autopilot.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/i_follower.h"
#include "game/track/i_gate.h"
#include "game/track/i_knocback.h"
#include "game/track/i_sliding_knockback.h"
#include "game/track/interactable_base.h"
#include "game/track/track_ribbon.h"
#include "game/track/track_placement.h"
#include "game/track/wind_lane.h"
#include "player_test_support.h"

namespace {
struct AutopilotTest : PlayerWorld {
  PlayerMain* main = nullptr;
  void Fly(float seconds) {
    // Asking for the system creates it, so the autopilot is already there when start is pressed.
    world->System<Autopilot>();
    engine::SceneObject& p = world->Instantiate("Prefabs/Player");
    p.GetComponent<engine::SplineFollower>()->spline = track;
    main = p.GetComponent<PlayerMain>();
    main->HiveWaltzer = nullptr;
    // Two frames pass between spawning the player and the start press, so its components are set
    // up when the event arrives.
    Frames(2);
    PressStart();
    Seconds(seconds);
  }
  // Builds what a pickup or obstacle needs: a Model child, a trigger box and the track component.
  // The box reaches 0.6 to either side, from 0 to 2 in height and 0.3 along the track each way,
  // before any scaling by the caller.
  template <class T>
  T& Object(InteractableType type, glm::vec3 at, float value = 1.0f) {
    engine::SceneObject& o = world->CreateObject("Track object");
    o.transform().SetPosition(at);
    world->CreateObject("Model", &o.transform());
    auto& c = o.AddComponent<engine::BoxCollider>();
    c.SetIsTrigger(true);
    c.SetSize({1.2f, 2.0f, 0.6f});
    c.SetCenter({0, 1, 0});
    T& it = o.AddComponent<T>();
    it.Itype = type;
    it.Value = value;
    return it;
  }
};
}  // namespace

TEST_F(AutopilotTest, ThroughTheScreenAlone_ItDodgesAKnockBackInItsLane_AndFetchesFollowersFromTheSides) {
  // The obstacle's box ends at x = 0.6 and the first follower's begins at 2.5 - 0.6 = 1.9, so a
  // lane that takes the follower can clear the obstacle. The second follower lies on the other
  // side, 38 units further on.
  Object<IKnocback>(InteractableType::KockBack, {0, 0, 40});
  Object<IFollower>(InteractableType::Follower, {2.5f, 0, 42});
  Object<IFollower>(InteractableType::Follower, {-3.0f, 0, 80});
  Fly(12.0f);
  auto* swarm = main->GetComponent<PlayerFollowerManager>();
  auto* move = main->GetComponent<PlayerMovementControl>();
  EXPECT_EQ(swarm->Followers.size(), 2u);
  EXPECT_TRUE(move->CanMove) << "never knocked back";
  const Autopilot& pilot = *world->FindSystem<Autopilot>();
  EXPECT_TRUE(pilot.flying());
  EXPECT_TRUE(pilot.reports().empty()) << "the level has not ended";
}

TEST_F(AutopilotTest, ItCountsWhatItSawHappen_UntilTheBeeDances) {
  // A track of 120 units lets the flight end within the 25 s below. The barrier's 1.2 unit box,
  // scaled by 12, is 14.4 units wide.
  track->SetPoints({{0, 0, 0}, {0, 0, 60}, {0, 0, 120}});
  Object<IFollower>(InteractableType::Follower, {0, 0, 30});
  // A barrier across the whole track: no way round.
  Object<IKnocback>(InteractableType::KockBack, {0, 0, 15}, 0.5f).transform().SetLocalScale({12.0f, 1.0f, 1.0f});
  Fly(25.0f);
  const Autopilot& pilot = *world->FindSystem<Autopilot>();
  ASSERT_EQ(pilot.reports().size(), 1u) << "the level ended (no bonus spline here) and the bee danced";
  EXPECT_EQ(pilot.reports()[0].knockBacks, 1);
  EXPECT_EQ(pilot.reports()[0].followersGathered, 1);
  EXPECT_GT(pilot.reports()[0].seconds, 5.0);
}

TEST_F(AutopilotTest, OnARoadOfAbsurdWidth_ItStillSteersFrameByFrame) {
  // 1e30 units: a quarter-unit step no longer moves a float lane, so the lanes must be
  // bounded. Before the bound the first lane choice never returned.
  for (float width : {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    track->gameObject().AddComponent<TrackRibbon>().width = width;
    Object<IFollower>(InteractableType::Follower, {2.0f, 0, 40});
    Fly(6.0f);
    const Autopilot& pilot = *world->FindSystem<Autopilot>();
    EXPECT_TRUE(pilot.flying()) << width;
    // A NaN lane would fail here as well, because any comparison with NaN is false.
    EXPECT_LE(std::abs(pilot.targetLateral()), 50.0f) << width;
    // Every width gets a new world and track; otherwise the ribbons and followers of earlier
    // rounds would still be there.
    world.reset();
    SetUp();
  }
}

TEST_F(AutopilotTest, ItKeepsClearOfASlidingKnockBacksWholeSweep_AndStillGathersBehindIt) {
  track->SetPoints({{0, 0, 0}, {0, 0, 80}, {0, 0, 160}});
  // Sliders across the middle of the road, each starting its own way, and a follower in
  // the middle behind each: the way is round the whole sweep and back, whenever the
  // slider happens to stand elsewhere as the bee comes.
  const std::vector<float> at = {30.0f, 65.0f, 100.0f};
  for (float z : at) {
    auto& slider = Object<ISlidingKnockback>(InteractableType::KockBack, {0, 0, z}, 0.5f);
    slider.Sweep = 2.2f;
    slider.Period = 2.4f;
    slider.Phase = z / 100.0f;
    Object<IFollower>(InteractableType::Follower, {0, 0, z + 14.0f});
  }
  Fly(0.0f);
  std::size_t next = 0;
  for (int frame = 0; frame < 60 * 30 && next < at.size(); ++frame) {
    Frames(1);
    const glm::vec3 bee = main->transform().position();
    if (bee.z >= at[next]) {
      // The sweep, the slider's half width and the bee's own radius.
      EXPECT_GT(std::fabs(bee.x), 2.2f + 0.6f + 0.55f) << "passing the slider at " << at[next];
      ++next;
    }
  }
  EXPECT_EQ(next, at.size()) << "the bee passed every slider";
  Seconds(25.0f);
  const Autopilot& pilot = *world->FindSystem<Autopilot>();
  ASSERT_EQ(pilot.reports().size(), 1u);
  EXPECT_EQ(pilot.reports()[0].knockBacks, 0);
  EXPECT_EQ(pilot.reports()[0].followersGathered, static_cast<int>(at.size()));
}

// A gate of two balls side by side with a follower between them, soon after a row that
// holds the bee in an outer lane, at a late level's speed: the row's last followers must
// be left in time for the gap. The gate's balls and its follower are one moment: passing
// them lends the bee no slide (planned as three steps, each lent one, it stayed too long).
TEST_F(AutopilotTest, AGateSoonAfterARowInAnOuterLane_IsThreadedAtSpeed) {
  track->SetPoints({{0, 0, 0}, {0, 0, 150}, {0, 0, 300}});
  for (float gap : {6.0f, 7.0f, 8.0f}) {
    const float row = 60.0f, gate = row + 13.5f + gap;
    for (int i = 0; i < 4; ++i) world->Instantiate("Prefabs/Track/Follower").transform().SetPosition({3.0f, 0, row + 4.5f * i});
    for (float x : {-2.9f, 2.9f}) world->Instantiate("Prefabs/Track/KnockBack").transform().SetPosition({x, 0, gate});
    world->Instantiate("Prefabs/Track/Follower").transform().SetPosition({0, 0, gate});
    world->System<Autopilot>();
    engine::SceneObject& p = world->Instantiate("Prefabs/Player");
    p.GetComponent<engine::SplineFollower>()->spline = track;
    p.GetComponent<PlayerMovementControl>()->CurrentForwardSpeed = 19.5f;
    main = p.GetComponent<PlayerMain>();
    main->HiveWaltzer = nullptr;
    Frames(2);
    PressStart();
    float furthest = 0.0f;
    bool thrown = false;
    for (int frame = 0; frame < 60 * 20 && furthest < gate + 5.0f; ++frame) {
      Frames(1);
      const float z = main->transform().position().z;
      thrown = thrown || z < furthest - 0.01f;
      furthest = std::max(furthest, z);
    }
    EXPECT_FALSE(thrown) << "knocked back by the gate " << gap << " units after the row";
    world.reset();
    SetUp();
  }
}

TEST_F(AutopilotTest, ItCounterSteersInsideAWindLane_GathersTheLineThroughIt_AndIsNeverCarriedIntoAKnockBack) {
  track->SetPoints({{0, 0, 0}, {0, 0, 80}, {0, 0, 160}});
  // Two lanes blowing opposite ways, a line of followers down each, and a knock-back just
  // past each on the side the wind blows to: a bee carried off its line meets it.
  struct Lane {
    float from, strength, line;
  };
  int followers = 0;
  const std::vector<Lane> lanes = {{30.0f, 3.0f, 0.0f}, {85.0f, -3.0f, 1.5f}};
  for (const Lane& l : lanes) {
    engine::SceneObject& o = world->CreateObject("WindLane");
    auto& placement = o.AddComponent<TrackPlacement>();
    placement.track = track;
    placement.percent = l.from / 160.0f;
    placement.Place();
    auto& lane = o.AddComponent<WindLane>();
    lane.Strength = l.strength;
    lane.Length = 26.0f;
    for (float z = l.from + 2.5f; z < l.from + 25.0f; z += 4.5f, ++followers)
      Object<IFollower>(InteractableType::Follower, {l.line, 0, z});
    Object<IKnocback>(InteractableType::KockBack, {l.line + (l.strength > 0 ? 2.4f : -2.4f), 0, l.from + 27.5f});
  }
  Fly(0.0f);
  // Down each lane's line it leans on the wind from the first moment: never carried
  // further off it than a finger's slip, where the wind unanswered would take it half a
  // unit and more.
  float worst = 0.0f;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    Frames(1);
    const glm::vec3 bee = main->transform().position();
    for (const Lane& l : lanes)
      if (bee.z > l.from + 4.0f && bee.z < l.from + 24.0f) worst = std::max(worst, std::fabs(bee.x - l.line));
  }
  EXPECT_LT(worst, 0.25f);
  const Autopilot& pilot = *world->FindSystem<Autopilot>();
  ASSERT_EQ(pilot.reports().size(), 1u);
  EXPECT_EQ(pilot.reports()[0].knockBacks, 0);
  EXPECT_EQ(pilot.reports()[0].followersGathered, followers);
}

// At full skill the autopilot threads every gate between its posts (never knocked back)
// and flies every ring through its middle, wherever across the road they stand.
TEST_F(AutopilotTest, AtFullSkill_ItThreadsEveryGate_AndFliesEveryRingsMiddle_NeverKnockedBack) {
  track->SetPoints({{0, 0, 0}, {0, 0, 150}, {0, 0, 300}});
  struct Placed {
    const char* prefab;
    float z, x;
  };
  // Gates off the lanes' grid leave no lane a standing knock-back's wide berth from both
  // posts; the last ring has a follower just beside and behind it, which a lane on the
  // ring's rim would seem to reach as well.
  const std::vector<Placed> objects = {{"Gate", 30, 0.6f},      {"BoostRing", 55, -3.0f}, {"Gate", 85, -0.85f},
                                       {"BoostRing", 115, 1.5f}, {"Gate", 150, 0.0f},     {"BoostRing", 180, 3.0f},
                                       {"Gate", 215, 0.75f},     {"BoostRing", 245, 0.0f}};
  std::vector<engine::SceneObject*> placed;
  for (const Placed& o : objects) {
    placed.push_back(&world->Instantiate(std::string("Prefabs/Track/") + o.prefab));
    placed.back()->transform().SetPosition({o.x, 0, o.z});
  }
  world->Instantiate("Prefabs/Track/Follower").transform().SetPosition({1.6f, 0, 247});
  Fly(0.0f);
  std::size_t next = 0;
  for (int frame = 0; frame < 60 * 40 && next < objects.size(); ++frame) {
    Frames(1);
    if (main->transform().position().z < objects[next].z + 2.5f) continue;
    if (auto* gate = placed[next]->GetComponent<IGate>()) {
      EXPECT_TRUE(gate->threaded()) << "the gate at " << objects[next].z;
    } else {
      EXPECT_FALSE(placed[next]->GetComponent<engine::Collider>()->enabled()) << "the ring at " << objects[next].z << " boosted";
    }
    ++next;
  }
  EXPECT_EQ(next, objects.size()) << "the bee passed everything";
  Seconds(20.0f);
  const Autopilot& pilot = *world->FindSystem<Autopilot>();
  ASSERT_EQ(pilot.reports().size(), 1u);
  EXPECT_EQ(pilot.reports()[0].knockBacks, 0);
}
