#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
