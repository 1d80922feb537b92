#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/animator.h"
#include "engine/render/animator_system.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {
struct AnimatorFixture : ::testing::Test {
  World world;
  Animator* anim = nullptr;
  Transform* model = nullptr;
  std::string logged;
  void SetUp() override {
    engine::Log::SetSink([this](LogLevel, std::string_view m) { logged += std::string(m) + "\n"; });
    SceneObject& dancer = world.CreateObject("Dancer");
    model = &world.CreateObject("Model", &dancer.transform()).transform();
    model->SetLocalPosition({0, 1, 0});
    anim = &dancer.AddComponent<Animator>();
    AnimatorState waltz;
    waltz.name = "HiveWaltz";
    waltz.length = 2.0f;
    waltz.spin = 90.0f;
    waltz.bobHeight = 0.5f;
    waltz.bobFrequency = 0.25f;
    anim->states = {waltz};
  }
  void TearDown() override { engine::Log::SetSink(nullptr); }
};
}  // namespace

TEST_F(AnimatorFixture, APlayedState_MovesTheModelAtTheAnimatorsSpeed) {
  anim->Play("HiveWaltz");
  anim->speed = 0.5f;
  for (int i = 0; i < 100; ++i) world.Tick(0.02f);  // 2 s of frames = 1 s of state time
  EXPECT_TRUE(anim->IsPlaying("HiveWaltz"));
  EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-3f);
  EXPECT_NEAR(model->localPosition().y, 1.0f + 0.5f * std::sin(2.0f * 3.14159265f * 0.25f), 1e-3f);
  EXPECT_NEAR(model->localEulerAngles().y, 90.0f, 0.05f);
  anim->Stop();
  EXPECT_EQ(model->localPosition(), glm::vec3(0, 1, 0)) << "back to the rest pose";
}

TEST_F(AnimatorFixture, AnUnknownState_IsReported_AndTheCurrentOneKeepsPlaying) {
  anim->Play("HiveWaltz");
  anim->Play("Tango");
  EXPECT_EQ(anim->CurrentStateName(), "HiveWaltz");
  EXPECT_NE(logged.find("no state \"Tango\""), std::string::npos);
  EXPECT_FALSE(anim->HasState("Tango"));
}

TEST_F(AnimatorFixture, SpinAndSway_PoseTheEulerTurnOfTheMoment) {
  anim->states[0].swayAngle = 20.0f;
  anim->states[0].swayFrequency = 0.25f;
  anim->Play("HiveWaltz");
  for (int i = 0; i < 50; ++i) world.Tick(0.02f);  // 1 s: spin 90, sway 20 * sin(pi / 2)
  const glm::quat expected = Transform::Euler(glm::vec3(0.0f, 90.0f, 20.0f));
  EXPECT_NEAR(std::abs(glm::dot(model->localRotation(), expected)), 1.0f, 1e-4f);
}

namespace {
// Dancers waltzing in one pass before a camera at the origin that looks along +Z and sees
// 50 units far.
struct AnimatorViewFixture : ::testing::Test {
  World world;
  Camera* camera = nullptr;
  void SetUp() override {
    camera = &world.CreateObject("Camera").AddComponent<Camera>();
    camera->farClipPlane = 50.0f;
  }
  Transform& Dancer(const glm::vec3& at) {
    SceneObject& dancer = world.CreateObject("Dancer");
    dancer.transform().SetPosition(at);
    Transform& model = world.CreateObject("Model", &dancer.transform()).transform();
    model.SetLocalPosition({0, 1, 0});
    auto& anim = dancer.AddComponent<Animator>();
    AnimatorState waltz;
    waltz.name = "HiveWaltz";
    waltz.spin = 70.0f;
    waltz.bobHeight = 0.5f;
    waltz.bobFrequency = 0.3f;
    waltz.swayAngle = 10.0f;
    anim.states = {waltz};
    anim.defaultState = "HiveWaltz";
    return model;
  }
};
}  // namespace

// Out of view an animator is not posed but keeps time, so the moment the camera turns to
// it, it shows the very pose it would have had in view all along.
TEST_F(AnimatorViewFixture, OutOfView_KeepsTheClock_AndPosesAsIfSeenAllAlong) {
  Transform& seen = Dancer({0, 0, 10});
  Transform& behind = Dancer({0, 0, -30});
  Transform& beyond = Dancer({3, 0, 400});
  const AnimatorState state = seen.parent()->gameObject().GetComponent<Animator>()->states[0];
  const float dt = 1.0f / 60.0f;
  float clock = 0.0f;
  auto expectPosedAtTheClock = [&](const Transform& model) {
    const AnimatorMotion m = AnimatorMotion::Of(state, clock);
    EXPECT_EQ(model.localPosition(), glm::vec3(0, 1, 0) + glm::vec3(0.0f, m.bob, 0.0f));
    EXPECT_EQ(model.localRotation(), glm::normalize(glm::quat(1, 0, 0, 0) * m.turn));
  };
  for (int i = 0; i < 37; ++i) world.Tick(dt), clock += dt;
  expectPosedAtTheClock(seen);
  const glm::vec3 startPose(0, 1, 0);  // posed at the clock's start when Start played it
  EXPECT_EQ(behind.localPosition(), startPose);
  EXPECT_EQ(beyond.localPosition(), startPose);
  EXPECT_EQ(world.System<AnimatorSystem>().posedLastPass(), 1u);

  camera->transform().SetRotation(Transform::Euler({0, 180, 0}));  // turned round
  world.Tick(dt), clock += dt;
  expectPosedAtTheClock(behind);
  camera->transform().SetPosition({0, 0, 380});  // flown on to the far one
  camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  world.Tick(dt), clock += dt;
  expectPosedAtTheClock(beyond);
}

// Alike animators share the pose worked out for their clock; one started later has its own.
TEST_F(AnimatorViewFixture, AlikeAnimators_OnDifferentClocks_EachShowTheirOwnPose) {
  Transform& first = Dancer({0, 0, 5});
  for (int i = 0; i < 10; ++i) world.Tick(0.05f);
  Transform& later = Dancer({1, 0, 5});
  Transform& twin = Dancer({2, 0, 5});
  for (int i = 0; i < 3; ++i) world.Tick(0.05f);
  // Start steps the clock in its frame: the first has 13 steps, the later ones 3.
  auto bobAt = [](float t) { return 1.0f + 0.5f * std::sin(2.0f * 3.14159265f * 0.3f * t); };
  EXPECT_NEAR(first.localPosition().y, bobAt(13 * 0.05f), 1e-5f);
  EXPECT_NEAR(later.localPosition().y, bobAt(3 * 0.05f), 1e-5f);
  EXPECT_EQ(later.localPosition(), twin.localPosition());
  EXPECT_EQ(later.localRotation(), twin.localRotation());
}

namespace {
// The time an animator's own clock reaches: one sum a frame at its speed, as each animator
// once stepped its own.
struct OwnClock {
  float time = 0.0f;
  void Step(float dt, float speed = 1.0f) { time += dt * speed; }
};
}  // namespace

// Hundreds of dancers far down the track share one clock and are never visited, yet the
// one the camera reaches shows the pose its own clock would have given, to the bit.
TEST_F(AnimatorViewFixture, FarAnimators_AreNotVisited_YetPoseToTheBitWhenReached) {
  Transform& near = Dancer({0, 0, 10});
  std::vector<Transform*> far;
  for (int i = 0; i < 600; ++i) far.push_back(&Dancer({0.25f * static_cast<float>(i), 0, 1000.0f + 2.0f * static_cast<float>(i)}));
  const AnimatorState state = near.parent()->gameObject().GetComponent<Animator>()->states[0];
  auto& system = world.System<AnimatorSystem>();
  OwnClock clock;
  for (int i = 0; i < 40; ++i) {
    const float dt = i % 3 == 0 ? 1.0f / 60.0f : 1.0f / 57.0f;  // uneven frames, as a phone's
    world.Tick(dt), clock.Step(dt);
  }
  EXPECT_EQ(system.size(), 601u);
  EXPECT_EQ(system.clockCount(), 1u) << "started together, alike: one clock";
  EXPECT_EQ(system.posedLastPass(), 1u);
  EXPECT_LE(world.standing().visitedLastTime(), 2u) << "far animators are not looked at";

  Transform& reached = *far[300];
  camera->transform().SetPosition(reached.parent()->position() - glm::vec3(0, 0, 20));
  const float before = clock.time;
  world.Tick(0.02f), clock.Step(0.02f);
  const AnimatorMotion m = AnimatorMotion::Of(state, clock.time);
  EXPECT_EQ(reached.localPosition(), glm::vec3(0, 1, 0) + glm::vec3(0.0f, m.bob, 0.0f));
  EXPECT_EQ(reached.localRotation(), glm::normalize(glm::quat(1, 0, 0, 0) * m.turn));
  EXPECT_EQ(near.localPosition(), glm::vec3(0, 1, 0) + glm::vec3(0.0f, AnimatorMotion::Of(state, before).bob, 0.0f))
      << "left behind at its last pose";
}

// A far animator whose object is carried into view is posed the frame it arrives.
TEST_F(AnimatorViewFixture, AFarAnimatorCarriedIntoView_IsPosedTheFrameItArrives) {
  Transform& model = Dancer({0, 0, 3000});
  const AnimatorState state = model.parent()->gameObject().GetComponent<Animator>()->states[0];
  OwnClock clock;
  for (int i = 0; i < 40; ++i) world.Tick(1.0f / 60.0f), clock.Step(1.0f / 60.0f);
  EXPECT_EQ(model.localPosition(), glm::vec3(0, 1, 0));
  model.parent()->SetPosition({2, 0, 15});
  world.Tick(1.0f / 60.0f), clock.Step(1.0f / 60.0f);
  EXPECT_EQ(model.localPosition().y, 1.0f + AnimatorMotion::Of(state, clock.time).bob);
}

// One of the animators on a shared clock changing speed (a dancer slowed after its waltz
// starts), or sitting out frames disabled, keeps exactly the time its own clock would.
TEST_F(AnimatorViewFixture, ASpeedChangeOrAPause_KeepsTheAnimatorsOwnTime_OthersKeepTheShared) {
  Transform& slowed = Dancer({0, 0, 10});
  Transform& paused = Dancer({1, 0, 10});
  Transform& steady = Dancer({2, 0, 10});
  auto animatorOf = [](Transform& model) { return model.parent()->gameObject().GetComponent<Animator>(); };
  const float length = animatorOf(slowed)->states[0].length;
  OwnClock slow, pause, steadyClock;
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 20; ++i) world.Tick(dt), slow.Step(dt), pause.Step(dt), steadyClock.Step(dt);
  animatorOf(slowed)->speed = 0.7f;
  animatorOf(paused)->SetEnabled(false);
  for (int i = 0; i < 20; ++i) world.Tick(dt), slow.Step(dt, 0.7f), steadyClock.Step(dt);
  animatorOf(paused)->SetEnabled(true);
  for (int i = 0; i < 20; ++i) world.Tick(dt), slow.Step(dt, 0.7f), pause.Step(dt), steadyClock.Step(dt);
  EXPECT_EQ(animatorOf(slowed)->normalizedTime(), slow.time / length);
  EXPECT_EQ(animatorOf(paused)->normalizedTime(), pause.time / length);
  EXPECT_EQ(animatorOf(steady)->normalizedTime(), steadyClock.time / length);
  EXPECT_EQ(static_cast<float>(animatorOf(slowed)->speed), 0.7f);
  EXPECT_EQ(world.System<AnimatorSystem>().clockCount(), 3u);
}

// A state played out (or a clock at speed 0) stands: its pose is not written again while
// its model is left as posed, and is again once something else moved the model, the state's
// numbers change or the clock runs again.
TEST_F(AnimatorViewFixture, AStandingClock_LeavesItsModelAlone_TillSomethingElseMovesIt) {
  Transform& model = Dancer({0, 0, 10});
  Animator* anim = model.parent()->gameObject().GetComponent<Animator>();
  anim->states[0].loop = false;
  anim->states[0].length = 0.2f;
  anim->Play("HiveWaltz");
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 30; ++i) world.Tick(dt);  // played out after 12 frames
  const glm::vec3 end = model.localPosition();
  const glm::quat endTurn = model.localRotation();
  const std::uint64_t stamp = model.changeStamp();
  for (int i = 0; i < 5; ++i) world.Tick(dt);
  EXPECT_EQ(model.changeStamp(), stamp) << "the same pose is not written again";
  EXPECT_EQ(world.System<AnimatorSystem>().posedLastPass(), 1u) << "still counted as shown";

  model.SetLocalPosition({3, 3, 3});
  model.SetLocalRotation(glm::quat(1, 0, 0, 0));
  world.Tick(dt);
  EXPECT_EQ(model.localPosition(), end) << "moved by something else: posed again";
  EXPECT_EQ(model.localRotation(), endTurn);

  anim->states[0].bobHeight = 0.25f;
  world.Tick(dt);
  EXPECT_NE(model.localPosition(), end) << "new numbers: a new pose";

  anim->speed = 0.0f;
  anim->Play("HiveWaltz", -1, 0.5f);
  world.Tick(dt);
  const glm::vec3 half = model.localPosition();
  anim->speed = 1.0f;
  world.Tick(dt);
  EXPECT_NE(model.localPosition(), half) << "the clock runs again";
}

// Dancers of three kinds, side by side on one clock (the same length, started together), are
// each posed with their own state's motion, frame by frame: a kind differing only in the sign
// of a zero, and a kind whose numbers change during the dance, included.
TEST_F(AnimatorViewFixture, KindsSideBySideOnOneClock_EachPoseTheirOwnStateEveryFrame) {
  std::vector<Transform*> models;
  for (int i = 0; i < 12; ++i) models.push_back(&Dancer({0.5f * static_cast<float>(i), 0, 10}));
  auto animatorOf = [](Transform* model) { return model->parent()->gameObject().GetComponent<Animator>(); };
  for (int i = 0; i < 12; ++i) {
    AnimatorState& s = animatorOf(models[static_cast<std::size_t>(i)])->states[0];
    if (i % 3 == 1) s.bobHeight = 0.2f, s.spin = 0.0f, s.swayAngle = 0.0f;
    if (i % 3 == 2) s.swayAngle = -0.0f, s.spin = 0.0f;  // only the sign of the zero apart from kind 1's sway
  }
  auto& system = world.System<AnimatorSystem>();
  OwnClock clock;
  const float dt = 1.0f / 60.0f;
  for (int f = 0; f < 40; ++f) {
    if (f == 25) animatorOf(models[4])->states[0].bobHeight = 0.35f;  // one dancer of kind 1 changes
    world.Tick(dt), clock.Step(dt);
    for (Transform* model : models) {
      const AnimatorState& s = animatorOf(model)->states[0];
      const AnimatorMotion m = AnimatorMotion::Of(s, clock.time);
      EXPECT_EQ(model->localPosition(), glm::vec3(0, 1, 0) + glm::vec3(0.0f, m.bob, 0.0f)) << "frame " << f;
      if (s.spin != 0.0f || s.swayAngle != 0.0f) {
        EXPECT_EQ(model->localRotation(), glm::normalize(m.turn)) << "frame " << f;
      }
    }
  }
  EXPECT_EQ(system.clockCount(), 1u);
  EXPECT_EQ(system.posedLastPass(), 12u);
}
