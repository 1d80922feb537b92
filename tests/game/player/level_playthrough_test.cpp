#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "game/core/central_event_system.h"
#include "game/player/autopilot.h"
#include "game/player/player_main.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/honey_walls.h"
#include "engine/platform/resources.h"
#include "game/track/track_fixture.h"

namespace {
struct PlaythroughFixture : TrackFixture {};
}  // namespace

// Every shipped level, flown by the autopilot from the start button: the bee reaches the
// end of the track, flies the bonus stretch and turns into a dancer, having gathered
// followers on the way and bursting every honey wall.
TEST_F(PlaythroughFixture, EveryShippedLevel_FlownByTheAutopilot_EndsInTheDance) {
  std::vector<std::string> levels = engine::Resources::List("Levels/TutorialLevels", ".json");
  for (auto& l : engine::Resources::List("Levels/MainLevels", ".json")) levels.push_back(l);
  ASSERT_GE(levels.size(), 8u);
  for (const std::string& path : levels) {
    world.reset();
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    world = std::make_unique<engine::World>();
    now = 0.0f;
    engine::SceneObject& cam = world->CreateObject("Camera");
    cam.AddComponent<engine::Camera>();
    world->System<engine::InputSystem>();
    Autopilot& pilot = world->System<Autopilot>();
    engine::SceneObject& level = world->Instantiate(path);
    Base::B_LC_LevelManager::ObjectSpawnParent = &level.transform();
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
    auto* player = world->FindObjectOfType<PlayerMain>();
    ASSERT_NE(player, nullptr) << path;
    auto* swarm = player->GetComponent<PlayerFollowerManager>();
    std::size_t most = 0;
    while (now < 90.0f && !player->dancer()) {
      Frame();
      most = std::max(most, swarm->Followers.size());
    }
    ASSERT_TRUE(player->dancer()) << path << ": no dance after " << now << " s";
    EXPECT_GT(most, 3u) << path;
    // Walls span the track, so every one of them has burst on the way.
    for (auto* wall : world->FindObjectsOfType<HoneyWalls>())
      EXPECT_FALSE(wall->transform().GetChild(2)->gameObject().activeSelf()) << path << ": " << wall->gameObject().Path();
    EXPECT_LT(now, 60.0f) << path;
    EXPECT_EQ(pilot.reports().size(), 1u) << path;
  }
}
