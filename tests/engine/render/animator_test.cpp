#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/animator.h"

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
