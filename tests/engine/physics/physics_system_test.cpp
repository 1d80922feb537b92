/*
 * Runs small scenes through World ticks and checks which trigger entries are reported and what ray
 * casts hit. In the contact tests a mover is swept through or placed on trigger boxes called
 * gates, and TriggerLog components collect the names of what they touched, some running a `react`
 * callback as well. Contacts are found during a tick, so a change to the scene shows in the logs
 * after the next one. Ray casts answer between ticks and must see moves, layers and enabled flags
 * as they are at the call.
 */
#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "scene_helpers.h"

using namespace engine;
using namespace physics_test;

namespace {

using Names = std::vector<std::string>;

// ---- trigger contacts ----

TEST(PhysicsSystem, KinematicBodyThroughStaticTrigger_EntersOnceAndAgainAfterLeaving) {
  World world;
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
  // Two logs on one object show that an entry goes to each listening component, not just to the
  // first one found.
  auto& gateLogA = gate.AddComponent<TriggerLog>();
  auto& gateLogB = gate.AddComponent<TriggerLog>();
  auto& player = MakeMover(world, "Player", {0, 0, -5});
  auto& playerLog = player.AddComponent<TriggerLog>();

  // Ending well outside matters: the sweep back below counts as a new entry because the first
  // contact has ended.
  Sweep(world, player, -5, 5);  // through the gate and out
  EXPECT_EQ(playerLog.others, Names{"Gate"});
  EXPECT_EQ(gateLogA.others, Names{"Player"});
  EXPECT_EQ(gateLogB.others, Names{"Player"});

  Ticks(world, 10);  // standing outside changes nothing
  EXPECT_EQ(playerLog.others.size(), 1u);

  Sweep(world, player, 5, -5);  // back through
  EXPECT_EQ(playerLog.others, (Names{"Gate", "Gate"}));
  EXPECT_EQ(gateLogA.others, (Names{"Player", "Player"}));
}

TEST(PhysicsSystem, StayingInsideATrigger_ReportsOnlyTheEntry) {
  World world;
  // The gate is 4 deep, from z = -2 to 2. The player enters it on the first sweep and stays
  // between 0 and 1 on the last, so no step takes it out again.
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 4}, true);
  auto& gateLog = gate.AddComponent<TriggerLog>();
  auto& player = MakeMover(world, "Player", {0, 0, -3});
  Sweep(world, player, -3, 0);
  Ticks(world, 20);
  Sweep(world, player, 0, 1, 0.05f);  // moving about inside
  EXPECT_EQ(gateLog.others.size(), 1u);
}

// The rows vary two conditions: at least one side needs a body, and at least one side must be a
// trigger. The third row puts the body on the gate and none on the mover, which shows that it may
// be on either side. Both logs must agree, so an entry is never told to one side alone.
TEST(PhysicsSystem, WhichPairsReport_DependsOnABodyBeingInvolved) {
  struct Case {
    const char* name;
    bool moverBody, gateBody, gateTrigger, moverTrigger;
    std::size_t expected;
  };
  const Case cases[] = {
      {"kinematic mover, static trigger", true, false, true, true, 1},
      {"kinematic mover with solid ball, static trigger", true, false, true, false, 1},
      {"plain mover, kinematic trigger", false, true, true, true, 1},
      {"no body on either side", false, false, true, true, 0},
      {"body but neither is a trigger", true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, c.gateTrigger);
    if (c.gateBody) gate.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& gateLog = gate.AddComponent<TriggerLog>();
    auto& mover = MakeMover(world, "Mover", {0, 0, -5}, c.moverBody);
    // Set after the mover is made, so that one row can pair a solid ball with a trigger gate.
    mover.GetComponent<SphereCollider>()->SetIsTrigger(c.moverTrigger);
    auto& moverLog = mover.AddComponent<TriggerLog>();
    Sweep(world, mover, -5, 5);
    EXPECT_EQ(gateLog.others.size(), c.expected);
    EXPECT_EQ(moverLog.others.size(), c.expected);
  }
}

TEST(PhysicsSystem, ColliderOutOfTheScene_IsSilentUntilItComesBack) {
  enum class Off { DisabledGateCollider, InactiveGate, DisabledMoverCollider, DisabledMoverBody };
  for (Off off : {Off::DisabledGateCollider, Off::InactiveGate, Off::DisabledMoverCollider, Off::DisabledMoverBody}) {
    SCOPED_TRACE(static_cast<int>(off));
    World world;
    auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
    auto& gateLog = gate.AddComponent<TriggerLog>();
    auto& player = MakeMover(world, "Player", {0, 0, -5});
    // One switch for the four ways out of the scene, so that each goes through the same steps.
    // Turning off the mover's body leaves its collider enabled, but then neither side has a body
    // and the pair stays silent.
    auto setOn = [&](bool on) {
      switch (off) {
        case Off::DisabledGateCollider: gate.GetComponent<BoxCollider>()->SetEnabled(on); break;
        case Off::InactiveGate: gate.SetActive(on); break;
        case Off::DisabledMoverCollider: player.GetComponent<SphereCollider>()->SetEnabled(on); break;
        case Off::DisabledMoverBody: player.GetComponent<Rigidbody>()->SetEnabled(on); break;
      }
    };
    setOn(false);
    Sweep(world, player, -5, 0);  // now inside the gate
    EXPECT_TRUE(gateLog.others.empty());
    // The overlap began while one side was out, so the first step after its return has to report
    // it even though nothing moves.
    setOn(true);  // back while overlapping: that is an entry
    world.Tick(kStep);
    EXPECT_EQ(gateLog.others.size(), 1u);
  }
}

// Unlike the test above, the contact exists before the switch. Comparing the scene from step to
// step would show no change, so the old contact has to be dropped when something leaves, not when
// the next step looks.
TEST(PhysicsSystem, ColliderSwitchedOffAndOnInOneFrame_InsideAGate_EntersAgain) {
  enum class Off { GateCollider, InactiveGate, MoverCollider, MoverBody };
  for (Off off : {Off::GateCollider, Off::InactiveGate, Off::MoverCollider, Off::MoverBody}) {
    SCOPED_TRACE(static_cast<int>(off));
    World world;
    auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
    auto& gateLog = gate.AddComponent<TriggerLog>();
    auto& player = MakeMover(world, "Player", {0, 0, -5});
    auto& playerLog = player.AddComponent<TriggerLog>();
    auto setOn = [&](bool on) {
      switch (off) {
        case Off::GateCollider: gate.GetComponent<BoxCollider>()->SetEnabled(on); break;
        case Off::InactiveGate: gate.SetActive(on); break;
        case Off::MoverCollider: player.GetComponent<SphereCollider>()->SetEnabled(on); break;
        case Off::MoverBody: player.GetComponent<Rigidbody>()->SetEnabled(on); break;
      }
    };
    Sweep(world, player, -5, 0);  // now inside the gate
    ASSERT_EQ(gateLog.others.size(), 1u);
    setOn(false);
    setOn(true);  // within the same frame: it left the scene and came back
    // Further ticks check that the return gives one new entry and not one per step: the count
    // stays at 2.
    Ticks(world, 3);
    EXPECT_EQ(gateLog.others.size(), 2u);
    EXPECT_EQ(playerLog.others.size(), 2u);
  }
}

TEST(PhysicsSystem, DisabledComponent_MissesTheContactWhileTheOthersGetIt) {
  World world;
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
  auto& off = gate.AddComponent<TriggerLog>();
  auto& on = gate.AddComponent<TriggerLog>();
  // The component is off but the gate's collider is not, so the contact still happens and only
  // this log is passed over.
  off.SetEnabled(false);
  auto& player = MakeMover(world, "Player", {0, 0, -5});
  Sweep(world, player, -5, 5);
  EXPECT_TRUE(off.others.empty());
  EXPECT_EQ(on.others.size(), 1u);
}

// The player meets two gates in the same step; its first callback does something to the
// gate it did not touch first, before that gate's own pair is dispatched.
TEST(PhysicsSystem, CallbackThatRemovesTheNextGate_SkipsItsPairSafely) {
  enum class Act { DestroyObject, DisableCollider, Deactivate, DestroyCollider };
  for (Act act : {Act::DestroyObject, Act::DisableCollider, Act::Deactivate, Act::DestroyCollider}) {
    SCOPED_TRACE(static_cast<int>(act));
    World world;
    // The gates cover x from -1.5 to 0.5 and from -0.5 to 1.5 at the same depth, so a ball moving
    // along x = 0 meets both in one step.
    auto& g1 = MakeBox(world, "G1", {-0.5f, 0, 0}, {2, 2, 1}, true);
    auto& g2 = MakeBox(world, "G2", {0.5f, 0, 0}, {2, 2, 1}, true);
    int gateCalls = 0;  // counted outside: a destroyed gate's log goes with it
    g1.AddComponent<TriggerLog>().react = [&](Collider&) { ++gateCalls; };
    g2.AddComponent<TriggerLog>().react = [&](Collider&) { ++gateCalls; };
    auto& player = MakeMover(world, "Player", {0, 0, -5});
    auto& playerLog = player.AddComponent<TriggerLog>();
    playerLog.react = [&](Collider& touched) {
      // Which gate is reported first is left open: the callback looks at what it touched and acts
      // on the other one, so the test does not depend on the order of dispatch.
      SceneObject& other = &touched.gameObject() == &g1 ? g2 : g1;
      switch (act) {
        case Act::DestroyObject: world.Destroy(other); break;
        case Act::DisableCollider: other.GetComponent<BoxCollider>()->SetEnabled(false); break;
        case Act::Deactivate: other.SetActive(false); break;
        case Act::DestroyCollider: world.Destroy(*other.GetComponent<BoxCollider>()); break;
      }
    };
    Sweep(world, player, -5, 5);
    EXPECT_EQ(playerLog.others.size(), 1u);
    // One call in total means that the removed gate was not told about the player either: its
    // whole pair is dropped, not just the player's half.
    EXPECT_EQ(gateCalls, 1);
    Ticks(world, 3);
    // Three colliders were made and one was taken out, whichever way it went. A disabled or
    // inactive collider does not count, just like a destroyed one.
    EXPECT_EQ(world.System<PhysicsSystem>().colliderCount(), 2u);  // the player and the gate it touched
  }
}

TEST(PhysicsSystem, CallbackThatDestroysItsOwnObjectOrThrows_LeavesTheSceneWorking) {
  World world;
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
  // The gate is destroyed from inside its own callback, while its contact is still being
  // dispatched. The player must nevertheless have "Gate" in its log.
  gate.AddComponent<TriggerLog>().react = [&](Collider&) { world.Destroy(gate); };
  auto& second = MakeBox(world, "Second", {0, 0, 3}, {2, 2, 1}, true);
  second.AddComponent<TriggerLog>().react = [](Collider&) { throw std::runtime_error("bad callback"); };
  auto& player = MakeMover(world, "Player", {0, 0, -5});
  auto& playerLog = player.AddComponent<TriggerLog>();

  // The count is a running total that earlier tests may have raised, so the check below compares
  // the difference.
  const int errorsBefore = UnhandledErrors::Count();
  // An empty handler keeps the expected error quiet. It is set through a static call and outlives
  // this world, so it is cleared again right after the sweep.
  UnhandledErrors::SetHandler([](std::string_view) {});
  Sweep(world, player, -5, 6);
  UnhandledErrors::SetHandler(nullptr);
  // "Second" is logged although that gate's callback throws: an error in one callback does not
  // take the contact away from the other side, nor does it escape from the tick.
  EXPECT_EQ(playerLog.others, (Names{"Gate", "Second"}));
  EXPECT_EQ(UnhandledErrors::Count(), errorsBefore + 1);
  EXPECT_EQ(world.Find("Gate"), nullptr);
}

TEST(PhysicsSystem, ScaledTrigger_ReachesAsFarAsItsScale) {
  // A unit box scaled 6 wide: a mover passing 2.5 to the side still goes through it.
  World world;
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {1, 1, 1}, true);
  // Half of the scaled width is 3, and the mover's ball adds its radius of 0.4, so contact ends at
  // 3.4 to the side. A mover at 2.5 is well inside that and one at 3.6 is just out.
  gate.transform().SetLocalScale({6, 2, 1});
  auto& gateLog = gate.AddComponent<TriggerLog>();
  auto& player = MakeMover(world, "Player", {2.5f, 0, -5});
  Sweep(world, player, -5, 5);
  EXPECT_EQ(gateLog.others.size(), 1u);
  // ... and one 3.6 to the side misses it.
  player.transform().SetPosition({3.6f, 0, -5});
  Sweep(world, player, -5, 5);
  EXPECT_EQ(gateLog.others.size(), 1u);
}

TEST(PhysicsSystem, TriggerUnderAMovingParent_IsCarriedAlong) {
  World world;
  auto& track = world.CreateObject("Track");
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
  gate.transform().SetParent(&track.transform(), false);
  auto& gateLog = gate.AddComponent<TriggerLog>();
  MakeMover(world, "Player", {10, 0, 0});
  Ticks(world, 3);
  EXPECT_TRUE(gateLog.others.empty());
  // Neither the gate's own local position nor the player changes here, so the contact appears only
  // if a parent's move reaches the colliders below it.
  track.transform().SetPosition({10, 0, 0});  // the gate now sits on the player
  world.Tick(kStep);
  EXPECT_EQ(gateLog.others.size(), 1u);
}

// The scene learns of moves from the transforms themselves rather than checking every
// collider each step; whatever was moved, and whatever was read in between, a gate two
// levels under a track must stand where its transform says at the next step.
TEST(PhysicsSystem, MovesAboveAGate_ReachTheSceneHoweverTheyCame) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; all
    // they need comes in through the three transforms.
    void (*move)(Transform& track, Transform& holder, Transform& gate);
  };
  const Case cases[] = {
      {"the track, twice, nothing read between",
       [](Transform& t, Transform&, Transform&) { t.SetPosition({3, 0, 0}), t.SetPosition({10, 0, 0}); }},
      {"the track, with the gate's position read between",
       [](Transform& t, Transform&, Transform& g) { t.SetPosition({3, 0, 0}), (void)g.position(), t.SetPosition({10, 0, 0}); }},
      {"the holder, then the gate's own turn",
       [](Transform&, Transform& h, Transform& g) { h.SetPosition({10, 0, 0}), g.SetLocalRotation(Transform::Euler({0, 90, 0})); }},
      {"the gate to another parent that stands on the player",
       [](Transform&, Transform&, Transform& g) {
         auto& stand = g.gameObject().world().CreateObject("Stand");
         // The stand is placed before the gate is attached to it, so no transform above the gate
         // moves afterwards and changing the parent is the one thing that can announce the new
         // place.
         stand.transform().SetPosition({10, 0, 0});
         (void)g.SetParent(&stand.transform(), false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& track = world.CreateObject("Track");
    auto& holder = world.CreateObject("Holder", &track.transform());
    auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, true);
    (void)gate.transform().SetParent(&holder.transform(), false);
    // Both colliders have to follow the one transform, which is why two entries are expected
    // below. If just one were told of the move, the count would be 1.
    auto& second = gate.AddComponent<BoxCollider>();  // two colliders on one transform
    second.SetSize({1, 1, 1});
    second.SetIsTrigger(true);
    auto& gateLog = gate.AddComponent<TriggerLog>();
    MakeMover(world, "Player", {10, 0, 0});
    Ticks(world, 3);
    ASSERT_TRUE(gateLog.others.empty());
    c.move(track.transform(), holder.transform(), gate.transform());
    world.Tick(kStep);
    EXPECT_EQ(gateLog.others.size(), 2u) << "both colliders of the gate touch the player";
    // With the second collider gone the gate's transform is watched alone.
    world.Destroy(second);
    // Lets the scene settle with one collider left on the transform, so the move below tests that
    // removing one did not stop the other from being followed.
    Ticks(world, 2);
    // Looked up afresh because it differs by case: the holder in the first three, the new stand in
    // the last.
    Transform& parent = *gate.transform().parent();
    parent.SetPosition(parent.position() + glm::vec3(0, 0, 7));  // a ray sees it at once
    // Casts straight down at x = 10 from 5 above, where gate and player stand, and gives an empty
    // string on a miss.
    auto down = [&world](float z) {
      auto hit = engine::Raycast(Ray({10, 5, z}, {0, -1, 0}), 10.0f, LayerMask::Everything(), &world);
      return hit ? hit->transform->gameObject().name() : std::string();
    };
    EXPECT_EQ(down(7), "Gate");
    // The ray at the old place must meet the player's ball and no leftover of the gate, which has
    // gone to z = 7.
    EXPECT_EQ(down(0), "Player");
  }
}

TEST(PhysicsSystem, StepWithNothingMoving_SkipsTheSimulation) {
  World world;
  for (int i = 0; i < 60; ++i) MakeBox(world, "Gate" + std::to_string(i), {0, 0, i * 5.0f}, {2, 2, 1}, true);
  auto& player = MakeMover(world, "Player", {0, 0, -3});
  // The first tick takes in the new objects. By the second nothing has changed, and the flag
  // describes the latest step alone. The player at z = -3 is still clear of the first gate, whose
  // face is at -0.5.
  Ticks(world, 2);
  auto& physics = world.System<PhysicsSystem>();
  EXPECT_FALSE(physics.lastStepSimulated());
  player.transform().SetPosition({0, 0, 0});
  world.Tick(kStep);
  EXPECT_TRUE(physics.lastStepSimulated());
  EXPECT_EQ(physics.touchingPairCount(), 1u);
  world.Tick(kStep);
  EXPECT_FALSE(physics.lastStepSimulated());
  // A skipped step keeps the pairs it had: the player still stands in the gate, so the count must
  // not fall to 0.
  EXPECT_EQ(physics.touchingPairCount(), 1u);
}

// ---- ray casts ----

struct RayScene {
  World world;
  SceneObject* near_;
  SceneObject* middle;
  SceneObject* far_;
  // Three boxes in a row along +Z, each on its own layer so that a mask can pick them out. The
  // middle one is a trigger, which lets tests tell trigger hits from solid ones.
  RayScene() {
    near_ = &MakeBox(world, "Near", {0, 0, 5}, {2, 2, 2}, false);  // faces at z 4 and 6
    near_->SetLayer(1);
    middle = &MakeBox(world, "Middle", {0, 0, 10}, {2, 2, 2}, true);
    middle->SetLayer(2);
    far_ = &MakeBox(world, "Far", {0, 0, 20}, {2, 2, 2}, false);
    far_->SetLayer(3);
  }
  // Gives the name of what was hit, or an empty string for a miss, so both outcomes compare the
  // same way. The default ray starts at the origin and runs through all three boxes.
  std::string Hit(LayerMask mask, float distance = kUnlimitedDistance, Ray ray = Ray({0, 0, 0}, {0, 0, 1})) {
    auto hit = engine::Raycast(ray, distance, mask, &world);
    return hit ? hit->transform->gameObject().name() : "";
  }
};

TEST(PhysicsSystem, Raycast_HitsTheNearestColliderOnAMaskedLayer) {
  RayScene s;
  EXPECT_EQ(s.Hit(LayerMask::Everything()), "Near");
  // With Near masked out, the trigger in the middle is hit before the solid box behind it: queries
  // include triggers unless told otherwise.
  EXPECT_EQ(s.Hit(LayerMask::Layer(2) | LayerMask::Layer(3)), "Middle");
  EXPECT_EQ(s.Hit(LayerMask::Layer(3)), "Far");
  EXPECT_EQ(s.Hit(LayerMask::Layer(0)), "");
  EXPECT_EQ(s.Hit(LayerMask{}), "");
  // The front face of the far box is at 20 - 1 = 19, so a ray of 18.5 ends before it and one of
  // 19.5 gets there.
  EXPECT_EQ(s.Hit(LayerMask::Layer(3), 18.5f), "");  // too short
  EXPECT_EQ(s.Hit(LayerMask::Layer(3), 19.5f), "Far");
  // A ray without a direction counts as a miss and must not fail on a zero length.
  EXPECT_EQ(s.Hit(LayerMask::Everything(), kUnlimitedDistance, Ray({0, 0, 0}, {0, 0, 0})), "");
  EXPECT_EQ(s.Hit(LayerMask::Everything(), kUnlimitedDistance, Ray({0, 0, 0}, {0, 0, -1})), "");

  // From here the same mask passes through the middle box and reaches the solid one behind it.
  s.world.System<PhysicsSystem>().SetQueriesHitTriggers(false);
  EXPECT_EQ(s.Hit(LayerMask::Layer(2) | LayerMask::Layer(3)), "Far");
}

TEST(PhysicsSystem, Raycast_ReportsPointNormalAndDistanceOfTheSurface) {
  RayScene s;
  // From far away along -X, through the far box: the distance stays precise.
  auto hit = engine::Raycast(Ray({1000, 0.5f, 20}, {-1, 0, 0}), kUnlimitedDistance, LayerMask::Layer(3), &s.world);
  ASSERT_TRUE(hit);
  // The face on the +X side is at x = 1, so a ray from 1000 travels 999. The normal points back
  // along the ray, out of the surface.
  EXPECT_NEAR(hit->distance, 999.0f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 1.0f, 1e-3f);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, 1.0f, 1e-4f);
  EXPECT_EQ(hit->collider, s.far_->GetComponent<Collider>());
}

// There is no tick anywhere in this test, so each answer depends on the cast itself picking up the
// change made just before it.
TEST(PhysicsSystem, Raycast_SeesTheSceneAsItStandsNow) {
  RayScene s;
  s.near_->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(s.Hit(LayerMask::Layer(1) | LayerMask::Layer(3)), "Far");
  s.near_->GetComponent<BoxCollider>()->SetEnabled(true);
  // The box is now behind Far. If the cast still used its old place at z = 5, the answer would be
  // "Near".
  s.near_->transform().SetPosition({0, 0, 30});  // moved in this frame, before any step
  EXPECT_EQ(s.Hit(LayerMask::Layer(1) | LayerMask::Layer(3)), "Far");
  // Layer and place change together: the mask asks for layer 3 alone, and at z = 15 the box stands
  // in front of Far again.
  s.near_->SetLayer(3);
  s.near_->transform().SetPosition({0, 0, 15});
  EXPECT_EQ(s.Hit(LayerMask::Layer(3)), "Near");
  s.near_->SetActive(false);
  EXPECT_EQ(s.Hit(LayerMask::Layer(3)), "Far");
}

TEST(PhysicsSystem, WorldWithoutColliders_HitsNothingAndGoesCleanly) {
  World world;
  // Cast before the test asks for the physics system, so a world that has only just been made must
  // answer with a miss too.
  EXPECT_FALSE(engine::Raycast(Ray({0, 0, 0}, {0, 0, 1}), kUnlimitedDistance, LayerMask::Everything(), &world));
  auto& physics = PhysicsSystem::Of(world);
  EXPECT_FALSE(physics.Raycast(Ray({0, 0, 0}, {0, 0, 1}), kUnlimitedDistance, LayerMask::Everything()));
  Ticks(world, 2);
  EXPECT_EQ(physics.colliderCount(), 0u);
}

TEST(PhysicsSystem, WorldGoingAway_RemovesEverythingWithoutTouchingTheGoneComponents) {
  // Held by pointer so that the world can be ended at a chosen line, while the test is still
  // running.
  auto world = std::make_unique<World>();
  auto& parent = MakeBox(*world, "Parent", {0, 0, 0}, {1, 1, 1}, false);
  parent.AddComponent<Rigidbody>();
  auto& child = MakeBox(*world, "Child", {0, 2, 0}, {1, 1, 1}, true);
  // The child has no body of its own but sits under a parent that has one, and the player is
  // placed on top of it, so the world goes away with a hierarchy and an overlap in it.
  child.transform().SetParent(&parent.transform(), true);
  MakeMover(*world, "Player", {0, 2, 0});
  Ticks(*world, 3);
  EXPECT_EQ(world->System<PhysicsSystem>().colliderCount(), 3u);
  // `parent` and `child` refer to objects of the world, so they must not be used after this.
  world.reset();  // the sanitizer build checks that nothing dangles
}

}  // namespace
