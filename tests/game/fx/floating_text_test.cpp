// The rising "+1": a finished text is put away and taken up again, and a text taken up
// again rises, turns and fades exactly as a new one does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/text_mesh.h"
#include "game/fx/floating_text.h"
#include "game/levels/level_manager.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Pose {
  bool shown = false;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float size = 0.0f;
  glm::vec4 color{0.0f}, outlineColor{0.0f};
  std::string text;
  bool operator==(const Pose&) const = default;
};

// Spawns from inside a frame, as a pickup does, so the spawn frame's LateUpdate is seen.
struct Spawner : engine::Component {
  const char* text = nullptr;
  FloatingText* spawned = nullptr;
  void Update() override {
    if (text) spawned = FloatingText::Spawn(world(), {1.0f, 1.0f, 12.0f}, text);
    text = nullptr;
  }
};

struct FloatingTextTest : ::testing::Test {
  std::unique_ptr<engine::World> world;
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* level = nullptr;

  void SetUp() override {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    world = std::make_unique<engine::World>();
    camera = &world->CreateObject("Main Camera");
    camera->AddComponent<engine::Camera>();
    level = &world->CreateObject("Level");
    level->transform().SetPosition({2.0f, 0.0f, 5.0f});
    Base::B_LC_LevelManager::ObjectSpawnParent = &level->transform();
    world->Tick(kDt);
  }
  void TearDown() override {
    Base::B_LC_LevelManager::ObjectSpawnParent = nullptr;
    world.reset();
    engine::Log::SetSink(nullptr);
  }

  static Pose PoseOf(FloatingText& t) {
    Pose p;
    p.shown = t.gameObject().activeInHierarchy();
    p.position = t.transform().position();
    p.rotation = t.transform().rotation();
    const auto* mesh = t.GetComponent<engine::TextMesh>();
    p.size = mesh->size;
    p.color = mesh->color;
    p.outlineColor = mesh->outlineColor;
    p.text = mesh->text;
    return p;
  }

  // The text's pose after its spawn frame and every frame after, until it is put away;
  // the camera moves and turns the same way in each showing.
  std::vector<Pose> Show(const char* text, FloatingText** shown) {
    camera->transform().SetPosition({0.0f, 3.0f, -8.0f});
    camera->transform().SetRotation(glm::angleAxis(0.2f, glm::vec3(0.0f, 1.0f, 0.0f)));
    Spawner& spawner = camera->AddComponent<Spawner>();
    world->Tick(kDt);  // the spawner starts
    spawner.text = text;
    world->Tick(kDt);
    FloatingText* t = spawner.spawned;
    world->Destroy(spawner);
    *shown = t;
    std::vector<Pose> poses{PoseOf(*t)};
    for (int frame = 0; frame < 120 && poses.back().shown; ++frame) {
      camera->transform().SetPosition(camera->transform().position() + glm::vec3(0.0f, 0.0f, 0.3f));
      world->Tick(kDt);
      poses.push_back(PoseOf(*t));
    }
    return poses;
  }
};

TEST_F(FloatingTextTest, ShownAgain_TakesUpTheFinishedText_AndRisesAsANewOneDoes) {
  FloatingText* first = nullptr;
  const std::vector<Pose> fresh = Show("+1", &first);
  ASSERT_FALSE(fresh.back().shown) << "the text is put away within its lifetime";
  ASSERT_GT(fresh.size(), 30u);
  EXPECT_EQ(world->FindObjectOfType<FloatingText>(), nullptr) << "a finished text is out of sight";

  FloatingText* second = nullptr;
  const std::vector<Pose> again = Show("+1", &second);
  EXPECT_EQ(second, first) << "the finished text is taken up again";
  EXPECT_EQ(again, fresh) << "and it starts from the state of a new one";

  // A different text in the same object shows that text.
  FloatingText* third = nullptr;
  const std::vector<Pose> other = Show("+3", &third);
  EXPECT_EQ(third, first);
  EXPECT_EQ(other.front().text, "+3");
}

TEST_F(FloatingTextTest, TwoAtOnce_AreTwoObjects_AndATextWhoseLevelWentIsNotTakenUp) {
  FloatingText* a = FloatingText::Spawn(*world, {0.0f, 1.0f, 0.0f}, "+1");
  FloatingText* b = FloatingText::Spawn(*world, {0.0f, 1.0f, 1.0f}, "+1");
  EXPECT_NE(a, b) << "a text still rising is not taken";
  for (int i = 0; i < 60; ++i) world->Tick(kDt);
  ASSERT_FALSE(a->gameObject().activeSelf());

  // The next level: the finished texts went with the old one.
  world->Destroy(*level);
  level = &world->CreateObject("Level 2");
  Base::B_LC_LevelManager::ObjectSpawnParent = &level->transform();
  world->Tick(kDt);
  FloatingText* c = FloatingText::Spawn(*world, {0.0f, 1.0f, 0.0f}, "+1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->transform().parent(), &level->transform());
  EXPECT_TRUE(c->gameObject().activeInHierarchy());
  for (int i = 0; i < 60; ++i) world->Tick(kDt);
  EXPECT_FALSE(c->gameObject().activeSelf());
}

TEST_F(FloatingTextTest, PreparedAhead_TheFirstTextMakesNoObject_AndRisesAsANewOneDoes) {
  FloatingText* fresh = nullptr;
  const std::vector<Pose> asNew = Show("+1", &fresh);
  world->Destroy(fresh->gameObject());  // nothing finished is left to take up
  world->Tick(kDt);

  FloatingText::Prepare(*world, 2);
  FloatingText::Prepare(*world, 2);  // already ready: nothing more
  const std::size_t objects = world->objectCount();
  EXPECT_EQ(world->FindObjectOfType<FloatingText>(), nullptr) << "kept out of the scene until shown";
  FloatingText* prepared = nullptr;
  const std::vector<Pose> fromStock = Show("+1", &prepared);
  EXPECT_EQ(world->objectCount(), objects);
  EXPECT_EQ(prepared->transform().parent(), &level->transform());
  EXPECT_EQ(fromStock, asNew);
}

}  // namespace
