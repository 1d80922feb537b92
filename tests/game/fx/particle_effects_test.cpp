/*
 * Exercises the particle pools and the replay loop with small templates built from text, so that
 * pool sizes and durations are known exactly. The fixture fills a manager's pool list, straps it,
 * and the tests then spawn through the static EffectsManager calls, which find the registered
 * manager themselves. A spawned particle is placed but stays silent until PlayParticle or SetLoop
 * starts it. Time advances only through the world's Tick.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/particle_system.h"
#include "game/fx/effects_manager.h"
#include "game/fx/pooled_particle.h"
#include "game/fx/vfx_manager.h"

using namespace Base;

namespace {
// The effect emits a single particle at time 0 of each play and nothing afterwards. With a
// lifetime of 100 s no particle dies during a test, so the particle count equals the number of
// plays. The name is pasted into the JSON unescaped and must not contain quotes.
std::shared_ptr<const engine::Template> Effect(const std::string& name, float duration, bool playOnAwake = false) {
  return engine::Template::ParseText(R"({"name": ")" + name + R"(", "components": [
      {"type": "ParticleSystem", "duration": )" + std::to_string(duration) + R"(, "loop": false, "playOnAwake": )" +
                                         (playOnAwake ? "true" : "false") + R"(,
       "rateOverTime": 0, "bursts": [{"time": 0, "count": 1}], "startLifetime": [100, 100], "maxParticles": 100},
      {"type": "PooledParticle"}]})",
                                     "Prefabs/Fx/" + name + ".json");
}

struct EffectsFixture : ::testing::Test {
  std::unique_ptr<engine::World> world;
  B_VFM_EffectsManager* manager = nullptr;
  void SetUp() override {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    world = std::make_unique<engine::World>();
    // Manager fills PoolsList before the strapping below turns that list into pools; the other
    // order would leave nothing to build from.
    manager = Manager("EffectsManager", 3, 2.5f);
    (void)manager->VFXManagerStrapping();
    (void)EffectsManager::EffectsManagerStrapping();
  }
  B_VFM_EffectsManager* Manager(const char* name, int count, float duration) {
    auto& m = world->CreateObject(name).AddComponent<B_VFM_EffectsManager>();
    // The pool names match the Enum_Particles names and differ from the template names, so a spawn
    // has to look up the pool name to succeed.
    m.PoolsList = {{"CubeExplosion", Effect("CubeBurst", duration), count}, {"SphereExpo", Effect("SphereBurst", 0.5f), 1}};
    return &m;
  }
  void TearDown() override {
    // The world goes while the silent sink is still set, so whatever its objects log on the way
    // out stays quiet.
    world.reset();
    engine::Log::SetSink(nullptr);
  }
};
}  // namespace

TEST_F(EffectsFixture, Strapping_BuildsThePoolsUnderTheManager_WithTheAuthoredNames_AndSetsEachParticleUp) {
  ASSERT_TRUE(manager->PoolsDictionary.contains("CubeExplosion"));
  ASSERT_TRUE(manager->PoolsDictionary.contains("SphereExpo"));
  const ObjectQueue& cubes = manager->PoolsDictionary.at("CubeExplosion");
  ASSERT_EQ(cubes.Count(), 3u);
  for (std::size_t i = 0; i < cubes.Count(); ++i) {
    engine::SceneObject& clone = *cubes.At(i);
    EXPECT_EQ(clone.transform().parent(), &manager->transform());
    auto* p = clone.GetComponent<PooledParticle>();
    EXPECT_FLOAT_EQ(p->loopDelay(), 2.5f);
    EXPECT_NE(p->particleSystem(), nullptr);
    EXPECT_FALSE(clone.activeSelf());
  }
}

TEST_F(EffectsFixture, ASpawn_IsPlacedAndTurnedButNotPlayed_PlayParticleThenPlaysIt) {
  glm::quat turn = engine::Transform::Euler({0, 45, 0});
  PooledParticle* p = EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(1, 2, 3), turn);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->transform().position(), glm::vec3(1, 2, 3));
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(p->transform().rotation(), turn)), 1.0f, 1e-6f);
  EXPECT_TRUE(p->gameObject().activeInHierarchy());
  EXPECT_FALSE(p->particleSystem()->isPlaying());
  EXPECT_EQ(p->PlayParticle(), p);
  EXPECT_TRUE(p->particleSystem()->isPlaying());
  EXPECT_EQ(EffectsManager::SpawnAParticle("NoSuchEffect", glm::vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
}

TEST_F(EffectsFixture, MoreSpawnsThanThePoolHolds_ReuseTheOldest_EvenWhilePlaying) {
  PooledParticle* first = EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(0), glm::quat(1, 0, 0, 0))->PlayParticle();
  EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(0), glm::quat(1, 0, 0, 0));
  EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(0), glm::quat(1, 0, 0, 0));
  // The pool holds three, so the fourth spawn comes round to the first particle again. It is moved
  // to the new place but its running play is not stopped, which the last check confirms.
  PooledParticle* fourth = EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(9, 9, 9), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(fourth, first);
  EXPECT_EQ(first->transform().position(), glm::vec3(9, 9, 9));
  EXPECT_TRUE(first->particleSystem()->isPlaying());
}

TEST_F(EffectsFixture, SetLoop_PlaysTheCount_AtTheDurationCutToWholeSeconds) {
  PooledParticle* p = EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(0), glm::quat(1, 0, 0, 0));
  engine::ParticleSystem* ps = p->particleSystem();
  engine::Task<PooledParticle*> task = p->SetLoop(3);
  // Each play starts a cycle whose burst sends out one long-lived particle.
  const float dt = 0.01f;
  std::vector<int> playedAtMs;
  std::size_t seen = 0;
  int completedAtMs = -1;
  // The loop covers 7 s because three plays of 2 s each take about 6 s. The label ms lags the
  // world's clock by one step, which cancels out since only differences are compared.
  for (int ms = 0; ms <= 7000; ms += 10) {
    world->Tick(dt);
    // A higher count means a new play has begun, because each play adds one particle and none has
    // expired.
    if (ps->particleCount() > seen) {
      seen = ps->particleCount();
      playedAtMs.push_back(ms);
    }
    if (task.IsCompleted() && completedAtMs < 0) completedAtMs = ms;
  }
  ASSERT_EQ(playedAtMs.size(), 3u);
  // The duration of 2.5 s is cut to 2 whole seconds, giving 2000 ms between plays. The tolerance
  // is one 10 ms step.
  EXPECT_NEAR(playedAtMs[1] - playedAtMs[0], 2000, 10);
  EXPECT_NEAR(playedAtMs[2] - playedAtMs[1], 2000, 10);
  // The task also waits after the last play, so it completes one full delay after the third start.
  EXPECT_NEAR(completedAtMs - playedAtMs[2], 2000, 10);
  EXPECT_EQ(task.Result(), p);

  // Nothing is left to wait for with a zero or negative count: the task is complete on return and
  // still yields the particle.
  for (int count : {0, -4}) {
    engine::Task<PooledParticle*> none = p->SetLoop(count);
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_EQ(none.Result(), p);
  }
}

TEST_F(EffectsFixture, SetLoopOfAShortEffect_ReplaysWithoutWaiting_AndWithoutASystemFails) {
  PooledParticle* p = EffectsManager::SpawnAParticle(Enum_Particles::SphereExpo, glm::vec3(0), glm::quat(1, 0, 0, 0));
  auto quick = p->SetLoop(2);
  EXPECT_TRUE(quick.IsCompleted()) << "0.5 s cuts to 0 ms";
  auto& bare = world->CreateObject("Bare").AddComponent<PooledParticle>();
  // No pool created this particle, so its first-spawn setup is called by hand. It finds no
  // particle system on the object, and SetLoop then reports that through the task instead of
  // throwing at the caller.
  bare.OnFirstSpawn();
  auto failed = bare.SetLoop(1);
  ASSERT_TRUE(failed.IsCompleted());
  EXPECT_TRUE(failed.IsFaulted());
  (void)failed.TakeError();
  EXPECT_EQ(bare.PlayParticle(), &bare);
}

TEST_F(EffectsFixture, ASecondManager_GoesWithItsPools_AndTheFirstStaysRegisteredUntilDisabled) {
  B_VFM_EffectsManager* second = Manager("Second", 2, 1.0f);
  (void)second->VFXManagerStrapping();
  EXPECT_EQ(second->PoolsDictionary.at("CubeExplosion").Peek()->transform().parent(), &second->transform());
  // The surplus manager is gone after this tick, and its pools with it, since their objects are
  // its children. The first manager's registration must survive that removal.
  world->Tick(0.02f);
  EXPECT_EQ(world->Find("Second"), nullptr);
  EXPECT_EQ(B_VFM_EffectsManager::instance.get(), manager);
  EXPECT_NE(EffectsManager::SpawnAParticle(Enum_Particles::SphereExpo, glm::vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
  // Disabling the registered manager ends its registration, after which a spawn gives null.
  manager->SetEnabled(false);
  EXPECT_EQ(EffectsManager::SpawnAParticle(Enum_Particles::SphereExpo, glm::vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
}
