/*
 * Checks that a change of look reaches bees already in a level: the colours of the player and its
 * follower, and a topper for the player alone. The fixture points the save system at an emptied
 * folder and a registry of its own before it builds the world. The test then changes the look
 * through the shop and the wallet, ticks the world and reads the materials back from the scene
 * tree.
 */
#include "game/player/bee_look_wearer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "game/core/central_event_system.h"
#include "game/looks/bee_looks.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "game/save/wallet.h"

namespace fs = std::filesystem;

namespace {
// Depth first, testing the node itself before its children, so the first match in child order
// wins; a name found nowhere gives null.
engine::Transform* FindBelow(engine::Transform& t, std::string_view name) {
  if (t.gameObject().name() == name) return &t;
  for (engine::Transform* child : t.children())
    if (engine::Transform* found = FindBelow(*child, name)) return found;
  return nullptr;
}

// A missing part or renderer gives -1 in all four channels, outside the colour range, so the
// comparison fails instead of dereferencing null.
glm::vec4 ColourOf(engine::SceneObject& o, std::string_view part) {
  engine::Transform* t = FindBelow(o.transform(), part);
  auto* r = t ? t->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
  return r ? r->material().color() : glm::vec4(-1.0f);
}

// The player's bee and a follower, in a level of their own, over a data folder whose
// wallet holds coins enough for a look.
struct BeeLookWearerTest : ::testing::Test {
  fs::path data;
  std::unique_ptr<Base::SaveSystemEditor> registry;
  std::unique_ptr<engine::World> world;

  void SetUp() override {
    // The process id keeps test processes running at the same time out of one another's folders.
    data = fs::temp_directory_path() / ("beeline_look_wearer_" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    registry = std::make_unique<Base::SaveSystemEditor>();
    Base::SaveSystem::UseRegistry(registry.get());
    world = std::make_unique<engine::World>();
  }
  // The world goes first, while the registry is still in place; the registry is released before it
  // is freed because the save system was handed a bare pointer to it.
  void TearDown() override {
    world.reset();
    Base::SaveSystem::ReleaseRegistry(registry.get());
    registry.reset();
    engine::Application::SetPersistentDataPath({});
    fs::remove_all(data);
  }
};
}  // namespace

TEST_F(BeeLookWearerTest, WornLook_DressesThePlayerAndTintsItsFollowers_AndABuyRedressesThem) {
  const Base::BeeLookCatalogue& looks = Base::BeeLookCatalogue::Shipped();
  const Base::BeeLook& classic = looks.Looks.front();
  engine::SceneObject& player = world->Instantiate("Prefabs/Player");
  engine::SceneObject& follower = world->Instantiate("Prefabs/Track/Follower");
  world->Tick(1.0f / 60.0f);
  EXPECT_EQ(ColourOf(player, "Body"), classic.BodyColour());
  EXPECT_EQ(FindBelow(player.transform(), "Topper"), nullptr);

  const Base::BeeLook* royal = looks.Find("Royal");
  ASSERT_TRUE(royal);
  Base::Wallet::Add(royal->Price);
  ++engine::Time::frameCount;
  ASSERT_EQ(Base::LookShop(looks).TapBuy("Royal"), Base::LookShop::Tap::Bought);
  world->Tick(1.0f / 60.0f);
  for (engine::SceneObject* bee : {&player, &follower}) {
    EXPECT_EQ(ColourOf(*bee, "Body"), royal->BodyColour());
    EXPECT_EQ(ColourOf(*bee, "StripeMiddle"), royal->StripeColour());
    EXPECT_EQ(ColourOf(*bee, "WingLeft"), royal->WingColour());
  }
  EXPECT_NE(FindBelow(player.transform(), "Topper"), nullptr) << "the player wears the crown";
  EXPECT_EQ(FindBelow(follower.transform(), "Topper"), nullptr) << "a follower wears the colours only";
  for (auto* trail : player.GetComponentsInChildren<engine::TrailRenderer>(true))
    EXPECT_EQ(trail->startColor, royal->TrailColour());

  ASSERT_TRUE(Base::Wallet::Wear("Classic"));
  world->Tick(1.0f / 60.0f);
  // The topper's removal waits for the end of a frame, so a second tick runs before the lookup
  // that expects it gone.
  world->Tick(1.0f / 60.0f);
  EXPECT_EQ(ColourOf(player, "Body"), classic.BodyColour());
  EXPECT_EQ(ColourOf(follower, "Body"), classic.BodyColour());
  EXPECT_EQ(FindBelow(player.transform(), "Topper"), nullptr) << "taken off at the end of the frame";
}
