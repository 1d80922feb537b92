/*
 * Steps real worlds on a simulated clock and checks how bodies answer gravity, pushes, torque,
 * colliders, freezing and being switched off. A test builds its own World, sets up bodies, then
 * advances them with Tick, one 0.02 s physics step at a time, and compares velocity or position
 * with numbers worked out by hand. Order matters: some pushes show in the velocity at once, others
 * after the next step, and positions follow as the steps run.
 */
#include "engine/physics/rigidbody.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene_helpers.h"

using namespace engine;
using namespace physics_test;

namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gravity is off by default and angular drag is zero, so the expected speeds can be plain products
// of push, mass and step time.
Rigidbody& MakeBody(World& world, const glm::vec3& position, float mass = 1.0f, bool gravity = false) {
  auto& o = world.CreateObject("Body");
  o.transform().SetPosition(position);
  auto& body = o.AddComponent<Rigidbody>();
  body.SetMass(mass);
  body.SetUseGravity(gravity);
  body.SetAngularDrag(0.0f);
  return body;
}

TEST(Rigidbody, Gravity_PullsADynamicBodyDownAndMovesItsTransform) {
  World world;
  Rigidbody& falling = MakeBody(world, {0, 10, 0}, 1.0f, true);
  Rigidbody& floating = MakeBody(world, {5, 10, 0}, 1.0f, false);
  Ticks(world, 50);  // one second
  // Each of the 50 steps adds 9.81 * 0.02 to the speed, 9.81 in total. Summing the steps misses
  // the exact drop of 4.905 by half a step at the final speed, 0.098, hence the 0.12 tolerance
  // below.
  EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
  // Stepwise integration lands within a step's worth of the free-fall distance.
  EXPECT_NEAR(falling.transform().position().y, 10.0f - 0.5f * 9.81f, 0.12f);
  EXPECT_EQ(floating.transform().position(), glm::vec3(5, 10, 0));

  world.System<PhysicsSystem>().SetGravity({0, 0, 0});
  // Losing gravity must end the acceleration but keep the speed already gained, so the later
  // reading is compared with this one.
  const float before = falling.velocity().y;
  Ticks(world, 10);
  EXPECT_NEAR(falling.velocity().y, before, 1e-4f);
}

TEST(Rigidbody, ForceModes_ChangeVelocityAsTheirUnitsSay) {
  struct Case {
    ForceMode mode;
    // Force and Acceleration wait for the step, so they read 0 at once; then Force gives 10 / 2 *
    // 0.02 = 0.1 and Acceleration, which ignores mass, 0.2. Impulse gives 10 / 2 = 5 and
    // VelocityChange 10 immediately, and the step must not add them again.
    float expectedNow, expectedAfterStep;
  };
  // A push of 10 along +X on a body of mass 2, read before and after one 0.02 s step.
  const Case cases[] = {
      {ForceMode::Force, 0.0f, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 0.0f, 10.0f * 0.02f},
      {ForceMode::Impulse, 5.0f, 5.0f},
      {ForceMode::VelocityChange, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EnumName(c.mode)));
    World world;
    Rigidbody& body = MakeBody(world, {0, 0, 0}, 2.0f);
    body.AddForce({10, 0, 0}, c.mode);
    EXPECT_NEAR(body.velocity().x, c.expectedNow, 1e-5f);
    world.Tick(kStep);
    EXPECT_NEAR(body.velocity().x, c.expectedAfterStep, 1e-5f);
    world.Tick(kStep);  // a force lasts one step
    EXPECT_NEAR(body.velocity().x, c.expectedAfterStep, 1e-5f);
  }
}

TEST(Rigidbody, ExplosionForce_PushesAwayFromTheLoweredCentreWithLinearFalloff) {
  struct Case {
    const char* name;
    glm::vec3 centre;
    float radius, upwards;
    glm::vec3 expected;  // velocity after an impulse of 10 on a body of mass 1 at the origin
  };
  // Each component of a unit diagonal, about 0.707. Lowering the centre from (-3, 0, 0) by 3 turns
  // the push to 45 degrees, but its strength stays 10 * (1 - 3/6) = 5: falloff is measured from
  // the centre as given, not from the lowered one, which is 4.24 away.
  const float r2 = std::sqrt(0.5f);
  const Case cases[] = {
      {"halfway to the edge", {-3, 0, 0}, 6, 0, {5, 0, 0}},
      {"lowered centre lifts", {-3, 0, 0}, 6, 3, {5 * r2, 5 * r2, 0}},
      {"at the edge", {0, 0, -6}, 6, 0, {0, 0, 0}},
      {"beyond the radius", {0, 0, -7}, 6, 0, {0, 0, 0}},
      {"radius 0: no falloff", {0, 0, -100}, 0, 0, {0, 0, 10}},
      {"at the centre, lowered", {0, 0, 0}, 6, 2, {0, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Rigidbody& body = MakeBody(world, {0, 0, 0});
    body.AddExplosionForce(10.0f, c.centre, c.radius, c.upwards, ForceMode::Impulse);
    ExpectNear(body.velocity(), c.expected, 1e-4f);
  }
}

TEST(Rigidbody, ThrownAwayLikeALostFollower_FliesOffSpinningWithItsColliderOff) {
  // A follower that is lost: a body added at run time to an object whose collider is
  // off, an explosion of 500 below and beside it, and a large torque.
  World world;
  auto& follower = world.CreateObject("Follower");
  follower.transform().SetPosition({2, 1, 30});
  auto& box = follower.AddComponent<BoxCollider>();
  box.SetIsTrigger(true);
  box.SetEnabled(false);
  // The object has been stepped for a while before its body arrives, as with one added in
  // mid-game.
  Ticks(world, 2);

  auto& body = follower.AddComponent<Rigidbody>();
  const glm::vec3 p = follower.transform().position();
  // With no mode given, the push acts as a force over one step. The centre is sqrt(3² + 2²) = 3.61
  // away, so the speed is 500 * (1 - 3.61/15) * 0.02, about 7.6. Lowered by 3 it lies 1 below the
  // body, which is why the throw goes up.
  body.AddExplosionForce(500.0f, {p.x - 3, p.y + 2, p.z}, 15.0f, 3.0f);
  // With the inertia of 0.1 of a bare body, one step of this torque would reach about 405 rad/s,
  // so the cap decides the spin checked below.
  body.AddTorque({120, 300, 10 * 200});
  world.Tick(kStep);

  const glm::vec3 v = body.velocity();
  EXPECT_GT(v.x, 0.0f);  // away from the centre on its left
  EXPECT_GT(v.y, 0.0f);  // the lowered centre throws it up
  EXPECT_NEAR(glm::length(v), 500.0f * (1.0f - std::sqrt(13.0f) / 15.0f) * kStep, 0.25f);  // minus one step of gravity
  // Capped spin, less one step of the default angular drag.
  EXPECT_NEAR(glm::length(body.angularVelocity()), body.maxAngularVelocity(), 0.01f);
  Ticks(world, 10);
  EXPECT_GT(follower.transform().position().x, p.x);
  // glm::quat takes w first, so this is the identity: the body must have turned.
  EXPECT_NE(follower.transform().rotation(), glm::quat(1, 0, 0, 0));
  EXPECT_FALSE(box.enabled());
  EXPECT_EQ(box.attachedRigidbody(), nullptr);  // not in the scene at all
}

TEST(Rigidbody, SmallTorque_TurnsByTheInertiaOfABareBody) {
  World world;
  Rigidbody& body = MakeBody(world, {0, 0, 0});
  // The inertia is 0.4 * 1 * 0.5² = 0.1, so a torque of 1 gives 10 rad/s², or 0.2 rad/s after one
  // step.
  body.AddTorque({0, 0, 1});
  world.Tick(kStep);
  // Without solid colliders a body turns like a solid ball of radius 0.5.
  EXPECT_NEAR(body.angularVelocity().z, 1.0f / (0.4f * 0.25f) * kStep, 1e-4f);
}

TEST(Rigidbody, FallingFarBelowWhereItStarted_IsFrozenUntilPlacedAgain) {
  World world;
  Rigidbody& body = MakeBody(world, {0, 3, 0}, 1.0f, true);
  auto& physics = world.System<PhysicsSystem>();
  int ticks = 0;
  // A drop of 50 takes about 3.2 s, or 160 ticks; the bound of 500 ends the loop if the body never
  // freezes, and the assertion then reports it.
  while (!body.IsSleeping() && ticks < 500) {
    world.Tick(kStep);
    ++ticks;
  }
  ASSERT_TRUE(body.IsSleeping());
  const glm::vec3 frozenAt = body.transform().position();
  EXPECT_LT(frozenAt.y, 3.0f - 50.0f);
  // At about 31 m/s a step covers some 0.63, so the body can pass the limit by less than 1 before
  // it is frozen.
  EXPECT_GT(frozenAt.y, 3.0f - 50.0f - 1.0f);
  EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
  Ticks(world, 20);
  EXPECT_EQ(body.transform().position(), frozenAt);
  EXPECT_FALSE(physics.lastStepSimulated());  // nothing left to simulate

  body.transform().SetPosition({0, 3, 0});  // put back: it falls again
  Ticks(world, 5);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_LT(body.transform().position().y, 3.0f);
}

TEST(Rigidbody, BelowTheWorldFloor_IsFrozen) {
  World world;
  world.System<PhysicsSystem>().SetWorldFloor(-2.0f);
  // The floor is only 2 below the start, far short of the 50 that freezes a falling body by
  // itself, so the floor must be what stops it.
  Rigidbody& body = MakeBody(world, {0, 0, 0}, 1.0f, true);
  Ticks(world, 50);
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_LT(body.transform().position().y, -2.0f);
  EXPECT_GT(body.transform().position().y, -3.0f);
}

TEST(Rigidbody, DynamicBall_ComesToRestOnASolidBoxAndFallsThroughATrigger) {
  World world;
  MakeBox(world, "Floor", {0, -0.5f, 0}, {10, 1, 10}, false);  // top at 0
  MakeBox(world, "Mist", {5, -0.5f, 0}, {2, 1, 2}, true);
  MakeBox(world, "Floor2", {5, -5.5f, 0}, {10, 1, 10}, false);  // top at -5
  auto makeBall = [&](float x) -> SceneObject& {
    auto& o = world.CreateObject("Ball");
    o.transform().SetPosition({x, 2, 0});
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    o.AddComponent<Rigidbody>();
    return o;
  };
  auto& onFloor = makeBall(-2);
  // This ball spans x from 5 to 6: just past Floor, which ends at 5, and within Mist, which covers
  // 4 to 6. Only the trigger lies between it and Floor2.
  auto& inMist = makeBall(5.5f);
  Ticks(world, 200);
  // A resting centre sits one radius above the surface: 0 + 0.5 here, and -5 + 0.5 = -4.5 for the
  // ball that passed the trigger.
  EXPECT_NEAR(onFloor.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(inMist.transform().position().y, -4.5f, 0.05f);
  EXPECT_TRUE(onFloor.GetComponent<Rigidbody>()->IsSleeping());
}

TEST(Rigidbody, KinematicBody_FollowsItsTransformAndIgnoresPushes) {
  World world;
  Rigidbody& body = MakeBody(world, {0, 0, 0}, 1.0f, true);
  body.SetIsKinematic(true);
  // Gravity is on as well, so the exact position check after the ticks covers both influences.
  body.AddForce({0, 100, 0}, ForceMode::VelocityChange);
  Ticks(world, 10);
  EXPECT_EQ(body.transform().position(), glm::vec3(0, 0, 0));
  body.transform().SetPosition({0, 0, 4});
  Ticks(world, 2);
  EXPECT_EQ(body.transform().position(), glm::vec3(0, 0, 4));
  EXPECT_FALSE(body.IsSleeping());

  body.SetIsKinematic(false);  // now gravity takes it
  Ticks(world, 5);
  // Also shows that the upward push of 100 was dropped and not stored: had it come into force now,
  // the body would rise.
  EXPECT_LT(body.transform().position().y, 0.0f);
}

TEST(Rigidbody, OutOfTheScene_KeepsItsVelocityAndTakesUpFromThere) {
  World world;
  Rigidbody& body = MakeBody(world, {0, 0, 0});
  body.SetVelocity({1, 0, 0});
  Ticks(world, 50);
  EXPECT_NEAR(body.transform().position().x, 1.0f, 1e-3f);
  body.SetEnabled(false);
  body.AddForce({100, 0, 0}, ForceMode::VelocityChange);  // not in the scene: no effect
  Ticks(world, 50);
  EXPECT_NEAR(body.transform().position().x, 1.0f, 1e-3f);
  // Velocity is kept while the body is disabled but moves nothing, so the next second adds exactly
  // one more unit of x; a stored push of 100 would show here or in the final position.
  EXPECT_EQ(body.velocity(), glm::vec3(1, 0, 0));
  body.SetEnabled(true);
  Ticks(world, 50);
  EXPECT_NEAR(body.transform().position().x, 2.0f, 1e-3f);
}

TEST(Rigidbody, BodyOnAParent_MakesTheChildTriggerReport) {
  World world;
  auto& root = world.CreateObject("Player");
  root.transform().SetPosition({0, 0, -5});
  auto& volume = world.CreateObject("Volume", &root.transform());
  auto& ball = volume.AddComponent<SphereCollider>();
  ball.SetIsTrigger(true);
  // The gate is solid and the ball is the trigger: one trigger in the pair is enough for the
  // gate's log to be told.
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, false);
  auto& gateLog = gate.AddComponent<TriggerLog>();

  Sweep(world, root, -5, 5);
  EXPECT_TRUE(gateLog.others.empty());  // no body yet

  auto& body = root.AddComponent<Rigidbody>();
  body.SetIsKinematic(true);
  EXPECT_EQ(ball.attachedRigidbody(), &body);
  Sweep(world, root, 5, -5);
  // The contact names the child that carries the collider, not the parent that carries the body,
  // and one pass gives one entry.
  EXPECT_EQ(gateLog.others, std::vector<std::string>{"Volume"});

  world.Destroy(body);
  world.Tick(kStep);
  EXPECT_EQ(ball.attachedRigidbody(), nullptr);
  Sweep(world, root, -5, 5);
  // The log is not cleared between sweeps, so a size still at 1 means this pass added nothing.
  EXPECT_EQ(gateLog.others.size(), 1u);
}

}  // namespace
