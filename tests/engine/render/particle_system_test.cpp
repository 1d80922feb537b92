/*
 * Drives a ParticleSystem through World ticks of fixed length and checks counts, ages, positions
 * and colours against hand-worked values, with no window. The fixture prepares a system that stays
 * idle until played and then gives one burst of 20; each test changes a few fields, starts it and
 * ticks. Particles appear during a tick, not inside Play, so a tick comes before the first check.
 * The authored test builds the component from a template instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace {
constexpr float kDt = 0.02f;
struct ParticleFixture : ::testing::Test {
  World world;
  ParticleSystem* ps = nullptr;
  void SetUp() override {
    SceneObject& o = world.CreateObject("Burst");
    // Going active is what acts on playOnAwake, so the object stays inactive until the fields are
    // set.
    o.SetActive(false);
    ps = &o.AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->duration = 1.0f;
    ps->rateOverTime = 0.0f;
    ps->bursts = {{0.0f, 20}};
    // Equal ends of a range leave nothing to chance, which is what allows exact expectations on
    // life, speed and size.
    ps->startLifetime = {0.5f, 0.5f};
    ps->startSpeed = {4.0f, 4.0f};
    ps->startSize = {0.4f, 0.4f};
    ps->startColor = {1.0f, 0.5f, 0.0f, 1.0f};
    ps->maxParticles = 64;
    ps->randomSeed = 7;
    o.SetActive(true);
  }
  void Run(float seconds) {
    // The quotient may land just under a whole number, where a plain cast would lose a tick.
    // Rounding makes Run(0.4f) exactly 20 ticks.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) world.Tick(kDt);
  }
};
}  // namespace

TEST_F(ParticleFixture, APlayedBurst_Lives_ThenTheSystemStopsPlaying) {
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  world.Tick(kDt);
  EXPECT_EQ(ps->particleCount(), 20u);
  Run(0.4f);
  EXPECT_EQ(ps->particleCount(), 20u);
  // The particles are now 0.6 s old, past their 0.5 s life, while the cycle stands at 0.62 s of 1
  // s. The next half second takes it past the end.
  Run(0.2f);
  EXPECT_EQ(ps->particleCount(), 0u) << "each lives half a second";
  EXPECT_TRUE(ps->isPlaying()) << "the cycle lasts its duration";
  Run(0.5f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleFixture, SpeedGravitySizeAndColour_OverLife) {
  ps->shape = ParticleShape::Point;
  ps->gravityModifier = 1.0f;
  ps->sizeOverLifetime = {1.0f, 0.0f};
  ps->colorOverLifetime = {glm::vec4(1.0f), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f)};
  ps->simulationSpace = ParticleSimulationSpace::World;
  ps->transform().SetPosition({0, 10, 0});
  ps->Play();
  world.Tick(kDt);  // born
  Run(0.24f);       // 0.24 s old, half of the half-second life is 0.25
  for (const Particle& p : ps->particles()) {
    EXPECT_NEAR(p.age, 0.24f, 1e-4f);
    // An age of 0.24 s is 0.48 of the life, so a size falling from 1 to 0 leaves 0.52 of 0.4, or
    // 0.208. Alpha fades by the same share.
    EXPECT_NEAR(p.size, 0.4f * (1.0f - 0.48f), 1e-4f);
    EXPECT_NEAR(p.color.a, 1.0f - 0.48f, 1e-4f);
    EXPECT_NEAR(p.color.g, 0.5f, 1e-5f) << "keys multiply the start colour";
    // Speed 4 in some direction, plus the fall from gravity.
    glm::vec3 fallFree = p.position - glm::vec3(0, 10, 0) - glm::vec3(0, -0.5f * 9.81f * 0.24f * 0.24f, 0);
    // With the fall of about 0.28 taken out, 0.96 is left in whatever direction the particle went.
    // The margin allows for gravity applied tick by tick: a simple Euler step would be off by
    // about 0.024 here.
    EXPECT_NEAR(glm::length(fallFree), 4.0f * 0.24f, 0.03f);
  }
}

TEST_F(ParticleFixture, RateEmission_StreamsAndLoops_AndStopLetsParticlesFinish) {
  ps->bursts.clear();
  ps->rateOverTime = 50.0f;
  ps->loop = true;
  // Longer than the whole test, so no particle dies and the count shows emission alone.
  ps->startLifetime = {10.0f, 10.0f};
  ps->Play();
  Run(1.0f);
  EXPECT_NEAR(static_cast<double>(ps->particleCount()), 50.0, 1.0);
  // 1.5 s at 50 a second would make 75, so the limit of 64 is reached.
  Run(0.5f);  // the next cycle goes on
  EXPECT_NEAR(static_cast<double>(ps->particleCount()), 64.0, 0.0) << "capped at maxParticles";
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->IsAlive());
  std::size_t left = ps->particleCount();
  Run(0.5f);
  EXPECT_EQ(ps->particleCount(), left) << "stopping ends the emission, not the particles";
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0u);
}

TEST_F(ParticleFixture, PlayWhilePlaying_ChangesNothing_StopThenPlay_RestartsTheCycle) {
  ps->bursts = {{0.0f, 5}, {0.5f, 5}};
  ps->startLifetime = {5.0f, 5.0f};
  ps->Play();
  Run(0.3f);
  ps->Play();
  EXPECT_NEAR(ps->time(), 0.3f, 1e-4f);
  // A plain Stop keeps the 5 particles already out. The new cycle adds 5 at 0 s and 5 at 0.5 s,
  // which gives the 15 below.
  ps->Stop();
  ps->Play();
  EXPECT_FLOAT_EQ(ps->time(), 0.0f);
  Run(0.6f);
  EXPECT_EQ(ps->particleCount(), 15u) << "both bursts again after the restart";
}

TEST_F(ParticleFixture, PlayOnAwake_PlaysOnEveryActivation_AndDeactivationClears) {
  ps->playOnAwake = true;
  // The fixture has already activated the object with playOnAwake off, so it must go off and on
  // again for the flag to count.
  ps->gameObject().SetActive(false);
  ps->gameObject().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  world.Tick(kDt);
  EXPECT_EQ(ps->particleCount(), 20u);
  ps->gameObject().SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0u);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleFixture, LocalSpace_ParticlesMoveWithTheObject_WorldSpace_StayBehind) {
  ps->startSpeed = {0.0f, 0.0f};
  ps->shape = ParticleShape::Point;
  ps->startLifetime = {5.0f, 5.0f};
  for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
    // Clears the particles of the previous pass; otherwise front() could be one born in the other
    // space.
    ps->Stop(true);
    ps->transform().SetPosition({0, 0, 0});
    ps->simulationSpace = space;
    ps->Play();
    world.Tick(kDt);
    // Moved after the birth at x 0. The particle has no speed, so 5 means it was carried along and
    // 0 means it stayed; positions are read in world space in both cases.
    ps->transform().SetPosition({5, 0, 0});
    world.Tick(kDt);
    float x = ps->particles().front().position.x;
    EXPECT_FLOAT_EQ(x, space == ParticleSimulationSpace::Local ? 5.0f : 0.0f) << EnumName(space);
  }
}

TEST_F(ParticleFixture, ALongFrame_OfAShortLoop_DoesNotHang_AndTheSameSeedRepeats) {
  ps->loop = true;
  ps->duration = 0.001f;
  ps->bursts.clear();
  ps->rateOverTime = 1.0f;
  ps->Play();
  // A million seconds of a 0.001 s loop is a billion cycles in one call. The test passes only if
  // that call returns and the particle limit still holds.
  ps->Simulate(1e6f);
  EXPECT_LE(ps->particleCount(), 64u);
  // Builds a fresh world on each call with only the seed differing, so equal velocities must come
  // from the seed. Emit works here without Play.
  auto positions = [](std::uint32_t seed) {
    World w;
    SceneObject& o = w.CreateObject("P");
    o.SetActive(false);
    auto& p = o.AddComponent<ParticleSystem>();
    p.randomSeed = seed;
    p.playOnAwake = false;
    o.SetActive(true);
    p.Emit(3);
    return p.particles()[2].velocity;
  };
  EXPECT_EQ(positions(11), positions(11));
  EXPECT_NE(positions(11), positions(12));
}

TEST(ParticleSystemAuthored, AnEffectTemplate_ReadsEveryField) {
  World world;
  auto tpl = Template::ParseText(R"({"name": "Fx", "components": [{"type": "ParticleSystem", "duration": 1.5,
      "loop": false, "playOnAwake": false, "startLifetime": [0.6, 1], "startSpeed": [3, 6], "startSize": [0.2, 0.4],
      "startColor": "#FFC928", "gravityModifier": 1, "maxParticles": 48, "simulationSpace": "World",
      "rateOverTime": 0, "bursts": [{"time": 0, "count": 24}], "shape": "Sphere", "shapeRadius": 0.2,
      "sizeOverLifetime": [1, 0], "colorOverLifetime": ["#FFFFFFFF", "#FFFFFF00"]}]})",
                                 "fx.json");
  auto* ps = world.Instantiate(*tpl).GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FLOAT_EQ(ps->duration, 1.5f);
  EXPECT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->shape, ParticleShape::Sphere);
  EXPECT_NEAR(ps->startColor.r, 1.0f, 1e-6f);
  // Instantiating activates the object, so this shows the authored playOnAwake of false was in
  // place by then.
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  world.Tick(kDt);
  EXPECT_EQ(ps->particleCount(), 24u);
}

TEST_F(ParticleFixture, AnIdleSystemLeftForFrames_StillAnswersEmitAndPlayFromTheNextFrame) {
  // Long enough for a system that skips work while idle to be skipping it; Emit and Play must both
  // wake it.
  Run(1.0f);  // idle: nothing playing, nothing out
  ps->Emit(5);
  world.Tick(kDt);
  ASSERT_EQ(ps->particleCount(), 5u);
  EXPECT_FLOAT_EQ(ps->particles()[0].age, kDt) << "an emitted particle ages from the next frame";
  Run(0.6f);
  EXPECT_EQ(ps->particleCount(), 0u);
  Run(1.0f);
  ps->Play();
  world.Tick(kDt);
  EXPECT_EQ(ps->particleCount(), 20u);
  Run(0.2f);
  // Compare Emit above, whose particles exist before the tick and are one kDt old after it. A
  // burst from Play is born within the tick at age 0, so only the ten ticks of Run count.
  EXPECT_NEAR(ps->particles()[0].age, 0.2f, 1e-4f) << "born in the frame after Play, aged by every frame since";
}
