/*
 * Drives the object pooler through a small World with templates written as JSON text, and checks
 * which clone each spawn hands out and in what state. A test lists its pools with AddEntry, builds
 * the clones with InitiatePooller and then spawns by pool name; AddPool does both of the first
 * steps for one template. Each queue is ordered oldest first, and a spawned clone goes straight to
 * the back, so most expected results follow from counting spawns. PoolProbe sits on the clones and
 * counts the callbacks they receive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/pool/pooled_object_base.h"
#include "game/pool/pooler_base.h"
#include "game/pool/testing_pooler.h"

using namespace Base;
using engine::SceneObject;

namespace {
// Records what the pooler tells a clone.
struct PoolProbe : B_OPS_PooledObjectBase {
  int firstSpawns = 0, spawns = 0;
  // Taken inside the callback because a built clone is inactive again by the time a test can look
  // at it.
  bool activeAtFirstSpawn = false;
  void OnFirstSpawn() override {
    ++firstSpawns;
    activeAtFirstSpawn = gameObject().activeInHierarchy();
  }
  void OnObjectSpawn() override { ++spawns; }
};
// Adds nothing of its own, so the tests see the base class's behaviour.
struct Pooler : B_OPS_Pooler_Base {};

enum class Fx { Spark, Smoke };
// The macro gives the members names that can be turned into text, so NamedFx::Smoke finds the pool
// "Smoke". The plain Fx::Smoke above has only its value, 1.
BEELINE_ENUM(NamedFx, int, Spark, Smoke)

std::shared_ptr<const engine::Template> Prefab(const std::string& name, bool probe = true,
                                               const std::string& placement = "") {
  // The root object is called "SparkRoot" but the path ends in "Spark.json". The two differ so
  // that a test can tell that a pool takes its name from the path. `placement` is pasted in as raw
  // JSON and must begin with a comma.
  std::string comps = probe ? R"(, "components": [{"type": "PoolProbe"}])" : "";
  return engine::Template::ParseText("{\"name\": \"" + name + "Root\"" + placement + comps + "}",
                                     "Prefabs/Fx/" + name + ".json");
}

struct PoolFixture : ::testing::Test {
  engine::World world;
  Pooler* pooler = nullptr;
  void SetUp() override {
    // Swallows the log lines that the failing spawns may write. The sink is shared by the whole
    // process, so TearDown has to put it back.
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    pooler = &world.CreateObject("Pooler").AddComponent<Pooler>();
  }
  void TearDown() override { engine::Log::SetSink(nullptr); }
  // Only lists the pool; there are no clones until InitiatePooller runs.
  void AddEntry(const std::string& poolName, std::shared_ptr<const engine::Template> prefab, int count) {
    pooler->PoolsList.push_back({poolName, std::move(prefab), count});
  }
  // Uses at() so that a missing pool is an error and not an empty queue. Fetch the queue again
  // after a build, because each build starts a new map.
  const ObjectQueue& Pool(const std::string& name) { return pooler->PoolsDictionary.at(name); }
};
}  // namespace

// The string must match the "type" that Prefab writes into its JSON.
BEELINE_COMPONENT(PoolProbe, "PoolProbe");

TEST_F(PoolFixture, ASpawnBeyondThePoolsSize_TakesTheOldestCloneAgain) {
  AddEntry("Spark", Prefab("Spark"), 3);
  pooler->InitiatePooller();
  SceneObject* clones[4];
  // Three clones serve four spawns: the last one, i = 3, takes clone 0 again and moves it to x =
  // 3.
  for (int i = 0; i < 4; ++i) clones[i] = pooler->SpawnObjFromPool("Spark", glm::vec3(static_cast<float>(i), 0, 0));
  EXPECT_NE(clones[0], clones[1]);
  EXPECT_NE(clones[1], clones[2]);
  EXPECT_EQ(clones[3], clones[0]) << "oldest first, wherever it is";
  EXPECT_EQ(clones[0]->transform().position(), glm::vec3(3, 0, 0));
  EXPECT_EQ(clones[0]->GetComponent<PoolProbe>()->spawns, 2);
  EXPECT_TRUE(clones[0]->activeInHierarchy());
  EXPECT_EQ(Pool("Spark").Count(), 3u) << "a clone is back in its queue before it is handed out";
  // After four spawns the queue reads 1, 2, 0, so clone 0 is at the back, index 2.
  EXPECT_EQ(Pool("Spark").At(2).get(), clones[0]);
}

TEST_F(PoolFixture, Building_MakesInactiveClonesAt30_AfterTheirFirstSpawnRanWhileActive) {
  // The template's 45 degree turn is there to show that a build without a parent drops it.
  AddEntry("Spark", Prefab("Spark", true, R"(, "rotation": [0, 45, 0])"), 2);
  AddEntry("Smoke", Prefab("Smoke"), 3);
  pooler->InitiatePooller();
  ASSERT_EQ(pooler->PoolsDictionary.size(), 2u);
  for (const char* name : {"Spark", "Smoke"}) {
    const ObjectQueue& q = Pool(name);
    for (std::size_t i = 0; i < q.Count(); ++i) {
      SceneObject& clone = *q.At(i);
      EXPECT_EQ(clone.transform().position(), glm::vec3(30, 30, 30)) << name;
      // A quaternion and its negative are the same turn, so the size of w is compared and not its
      // sign.
      EXPECT_NEAR(std::abs(clone.transform().rotation().w), 1.0f, 1e-6f) << "identity rotation";
      EXPECT_EQ(clone.transform().parent(), nullptr);
      EXPECT_FALSE(clone.activeSelf());
      auto* probe = clone.GetComponent<PoolProbe>();
      EXPECT_EQ(probe->firstSpawns, 1);
      EXPECT_TRUE(probe->activeAtFirstSpawn);
      EXPECT_EQ(probe->spawns, 0);
    }
  }
  EXPECT_EQ(Pool("Smoke").Count(), 3u);
}

TEST_F(PoolFixture, BuildingFree_RenamesPoolsAfterTheirTemplates_UnderAParent_KeepsTheAuthoredNames) {
  AddEntry("Sparkles", Prefab("Spark"), 1);
  pooler->InitiatePooller();
  EXPECT_EQ(pooler->PoolsList[0].PoolName, "Spark");
  EXPECT_TRUE(pooler->PoolsDictionary.contains("Spark"));

  // The first build overwrote the authored name, so it is set again before the second.
  pooler->PoolsList[0].PoolName = "Sparkles";
  pooler->PoolsList[0].ObjectPrefab = Prefab("Spark", true, R"(, "position": [1, 2, 3], "rotation": [0, 90, 0])");
  SceneObject& holder = world.CreateObject("Holder");
  holder.transform().SetPosition({10, 0, 0});
  holder.transform().SetEulerAngles({0, 30, 0});
  pooler->InitiatePooller(holder.transform());
  EXPECT_EQ(pooler->PoolsList[0].PoolName, "Sparkles");
  ASSERT_TRUE(pooler->PoolsDictionary.contains("Sparkles"));
  EXPECT_FALSE(pooler->PoolsDictionary.contains("Spark")) << "each build starts a new map";
  SceneObject& clone = *Pool("Sparkles").Peek();
  EXPECT_EQ(clone.transform().parent(), &holder.transform());
  EXPECT_EQ(clone.transform().localPosition(), glm::vec3(1, 2, 3));
  // Neither the holder's 30 degrees nor the template's 90 show in the world rotation, while the
  // template's position is kept as a local one.
  EXPECT_NEAR(std::abs(clone.transform().rotation().w), 1.0f, 1e-5f);
}

TEST_F(PoolFixture, SpawnForms_PlaceAndTurnAsAsked) {
  AddEntry("Spark", Prefab("Spark"), 4);
  pooler->InitiatePooller();
  SceneObject* byQuat = pooler->SpawnObjFromPool("Spark", {1, 0, 0}, glm::quat(1, 0, 0, 0));
  SceneObject* byEuler = pooler->SpawnObjFromPool("Spark", {2, 0, 0}, glm::vec3(0), nullptr);
  EXPECT_NEAR(std::abs(glm::dot(byQuat->transform().rotation(), byEuler->transform().rotation())), 1.0f, 1e-6f);

  // Form 1 moves the clone and leaves the turn it had.
  SceneObject* turned = pooler->SpawnObjFromPool("Spark", {0, 0, 0}, engine::Transform::Euler({0, 90, 0}));
  // The pool has four clones and `turned` is the third. These three spawns use up the fourth,
  // first and second, so the next one gets `turned` back.
  pooler->SpawnObjFromPool("Spark", {0, 0, 0});
  pooler->SpawnObjFromPool("Spark", {0, 0, 0});
  pooler->SpawnObjFromPool("Spark", {0, 0, 0});
  ASSERT_EQ(pooler->SpawnObjFromPool("Spark", {5, 5, 5}), turned);
  EXPECT_EQ(turned->transform().position(), glm::vec3(5, 5, 5));
  EXPECT_NEAR(turned->transform().eulerAngles().y, 90.0f, 1e-3f);

  SceneObject& parent = world.CreateObject("Parent");
  parent.transform().SetPosition({100, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  SceneObject* child = pooler->SpawnObjFromPool(std::string("Spark"), glm::vec3(7, 8, 9), glm::vec3(0, 45, 0), &parent.transform());
  EXPECT_EQ(child->transform().parent(), &parent.transform());
  glm::vec3 p = child->transform().position();
  // Measured as a distance because the position passes through the parent's offset and quarter
  // turn, which may leave rounding errors.
  EXPECT_NEAR(glm::length(p - glm::vec3(7, 8, 9)), 0.0f, 1e-4f) << "world placement kept under the parent";
  EXPECT_NEAR(child->transform().eulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(PoolFixture, PoolNames_AsEnumerationMembers_AreTheirNames) {
  AddEntry("Smoke", Prefab("Smoke"), 1);
  pooler->InitiatePooller();
  EXPECT_NE(pooler->SpawnObjFromPool(NamedFx::Smoke, glm::vec3(0)), nullptr);
  EXPECT_NE(pooler->SpawnObjFromPool(NamedFx::Smoke, glm::vec3(0), glm::quat(1, 0, 0, 0)), nullptr);
  // NamedFx::Spark does have a name, but only the pool "Smoke" was built.
  EXPECT_EQ(pooler->SpawnObjFromPool(NamedFx::Spark, glm::vec3(0)), nullptr);
  EXPECT_EQ(pooler->SpawnObjFromPool(Fx::Smoke, glm::vec3(0)), nullptr) << "an unnamed member's text is its number";
  EXPECT_NE(pooler->GetObjectPool(NamedFx::Smoke), nullptr);
}

TEST_F(PoolFixture, AClonedObjectWithoutThePooledContract_IsStillSpawned) {
  AddEntry("Plain", Prefab("Plain", false), 1);
  pooler->InitiatePooller();
  SceneObject* clone = pooler->SpawnObjFromPool("Plain", {1, 1, 1});
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->activeInHierarchy());
}

TEST_F(PoolFixture, GetObjectPool_ReturnsTheFirstEntryOfAName) {
  AddEntry("Twin", Prefab("A"), 1);
  AddEntry("Twin", Prefab("B"), 2);
  // No build runs in this test: it would rename the two entries to "A" and "B" after their
  // templates.
  EXPECT_EQ(pooler->GetObjectPool("Twin"), &pooler->PoolsList[0]);
  EXPECT_EQ(pooler->GetObjectPool("twin"), nullptr) << "names are compared exactly";
}

TEST_F(PoolFixture, Misses_GiveNothing_AndBreakNothing) {
  // Before any build, from an unknown pool, from an empty pool.
  EXPECT_EQ(pooler->SpawnObjFromPool("Spark", glm::vec3(0)), nullptr);
  AddEntry("Empty", Prefab("Empty"), 0);
  AddEntry("NoTemplate", nullptr, 3);
  // Listed last, so a build that stopped at the null template would leave this pool without its
  // clone.
  AddEntry("Spark", Prefab("Spark"), 1);
  pooler->InitiatePooller();
  EXPECT_EQ(pooler->SpawnObjFromPool("Empty", glm::vec3(0)), nullptr);
  EXPECT_EQ(pooler->SpawnObjFromPool("Nope", glm::vec3(0)), nullptr);
  EXPECT_EQ(pooler->SpawnObjFromPool("NoTemplate", glm::vec3(0)), nullptr);
  EXPECT_NE(pooler->SpawnObjFromPool("Spark", glm::vec3(0)), nullptr) << "a broken entry does not stop the others";
}

TEST_F(PoolFixture, TwoPoolsOfOneName_KeepTheFirst_AndLeaveNoStrayClones) {
  AddEntry("A", Prefab("Twin"), 2);
  AddEntry("B", Prefab("Twin"), 5);  // renamed to "Twin" as well
  // Counted after the pooler's own object exists, so only clones add to it. Keeping both pools
  // would add 7 and not 2.
  std::size_t before = world.objectCount();
  pooler->InitiatePooller();
  EXPECT_EQ(Pool("Twin").Count(), 2u);
  EXPECT_EQ(world.objectCount(), before + 2);
}

TEST_F(PoolFixture, AddPool_FillsANewPoolOnce) {
  auto prefab = Prefab("Spark");
  pooler->AddPool(prefab, "ignored", 2);
  // The second call asks for 9 but changes nothing: the pool already exists under the template's
  // name, and the name passed in plays no part.
  pooler->AddPool(prefab, "ignored", 9);
  ASSERT_EQ(pooler->PoolsList.size(), 1u);
  EXPECT_EQ(pooler->PoolsList[0].PoolName, "Spark");
  EXPECT_EQ(pooler->PoolsList[0].PrewarmCount, 2);
  EXPECT_EQ(Pool("Spark").Count(), 2u);
  EXPECT_EQ(Pool("Spark").Peek()->transform().position(), glm::vec3(30, 30, 30));
}

TEST_F(PoolFixture, ACloneDestroyedByOtherCode_IsPassedOver) {
  AddEntry("Spark", Prefab("Spark"), 2);
  pooler->InitiatePooller();
  SceneObject* first = Pool("Spark").At(0).get();
  SceneObject* second = Pool("Spark").At(1).get();
  world.Destroy(*first);
  // Lets the destruction go through before the next spawn.
  world.Tick(0.02f);
  EXPECT_EQ(pooler->SpawnObjFromPool("Spark", glm::vec3(0)), second);
  // One live clone remains, so it is handed out every time.
  EXPECT_EQ(pooler->SpawnObjFromPool("Spark", glm::vec3(0)), second);
  // No tick follows this time: a clone must be passed over as soon as it is marked for
  // destruction.
  world.Destroy(*second);
  EXPECT_EQ(pooler->SpawnObjFromPool("Spark", glm::vec3(0)), nullptr);
}

TEST(TestingPoolerDemo, BeforeItsFirstFrame_BuildsAndSpawnsTenFromTheThirdMembersPool) {
  engine::World world;
  auto tpl = engine::Template::ParseText(R"({"name": "Demo", "components": [{"type": "TestingPooler",
      "PoolsList": [{"PoolName": "x", "ObjectPrefab": null, "PrewarmCount": 0}]}]})",
                                         "demo.json");
  SceneObject& demo = world.Instantiate(*tpl);
  auto* pooler = demo.GetComponent<TestingPooler>();
  ASSERT_NE(pooler, nullptr);
  // Replaces the placeholder entry before the first tick, which is when the component builds its
  // pool and spawns. The name "x" gives way to the template's, "DemoCapsule".
  pooler->PoolsList = {{"x", Prefab("DemoCapsule"), 4}};
  world.Tick(0.02f);
  const ObjectQueue& q = pooler->PoolsDictionary.at("DemoCapsule");
  int spawns = 0;
  // Ten spawns over four clones come to 3, 3, 2 and 2, so the sum is checked and not a single
  // clone.
  for (std::size_t i = 0; i < q.Count(); ++i) spawns += q.At(i)->GetComponent<PoolProbe>()->spawns;
  EXPECT_EQ(spawns, 10);
  // The head of the queue is the clone used longest ago. Finding it at the origin and not at 30,
  // 30, 30 shows that it was spawned too.
  EXPECT_EQ(q.Peek()->transform().position(), glm::vec3(0));
}
