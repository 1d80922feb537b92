#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/core/central_event_system.h"
#include "game/scoring/level_score.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/score_system.h"
#include "game/ui/gui_manager.h"
#include "game/ui/ui_gameover.h"
#include "game/ui/text_subframe.h"
#include "game/ui/manager_main_frame.h"
#include "tests/game/player/scored_run.h"
#include "tests/game/track/track_fixture.h"

namespace {
// The shipped player flying a straight track along +Z past shipped pickups, with the
// scene's scoring and the shipped menus, so that the game-over menu shows what this run
// did. The bee keeps to the centre line: a pickup placed beside it is never gathered.
struct ResultsPanel : TrackFixture {
  engine::SceneObject* player = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    world->System<engine::ui::UISystem>().SetScreenSize(540, 960);
    engine::SceneObject& menus = world->Instantiate("UI/Menus");
    menus.GetComponent<Base::B_UI_ManagerMainFrame>()->ManagerStrapping().Result();
    AddLevelScoring(*world, nullptr, 3.0f);
    player = &AddPlayerOnStraightTrack(*world, 200.0f);
  }
  void TearDown() override {
    ForgetLevelScoring();
    TrackFixture::TearDown();
  }
  void Place(const std::string& prefab, float z, bool inTheWay) {
    world->Instantiate("Prefabs/Track/" + prefab).transform().SetPosition(glm::vec3(inTheWay ? 0.0f : 3.5f, 0.0f, z));
  }
  static std::string Shown(Enum_Menu_GameOverComponent e) {
    UI_CTMProGUISubframe* t = GUIManager::GetText(e);
    return t && t->TextComponent ? t->TextComponent->text() : "(none)";
  }
};
}  // namespace

// Ten pickups, some beside the track: the stars follow the share gathered (at least 0.9 for
// three, 0.6 for two), counted from what was placed and flown through, not from the level
// score's own figures.
TEST_F(ResultsPanel, StarsAndFollowers_AreThoseOfTheRunFlown) {
  struct Case {
    int followers, coins, followersMissed, coinsMissed;
    const char* stars;
  };
  const Case cases[] = {
      {6, 3, 1, 0, "\u2605\u2605\u2605"},  // 9 of 10
      {4, 2, 2, 2, "\u2605\u2605\u2606"},  // 6 of 10
      {3, 2, 3, 2, "\u2605\u2606\u2606"},  // 5 of 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars);
    TearDown();
    SetUp();
    float z = 20.0f;
    for (int i = 0; i < c.followers; ++i, z += 3.0f) Place("Follower", z, true);
    for (int i = 0; i < c.followersMissed; ++i, z += 3.0f) Place("Follower", z, false);
    for (int i = 0; i < c.coins; ++i, z += 3.0f) Place("ExtraPoint", z, true);
    for (int i = 0; i < c.coinsMissed; ++i, z += 3.0f) Place("ExtraPoint", z, false);
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
    for (int guard = 0; guard < 6000 && player->transform().position().z < z + 5.0f; ++guard) Frame();
    // The level ends as the game manager ends it: the end's event, then the results fixed
    // and handed to the game-over menu.
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    GUIManager::GameOver->ShowResults(LevelScore::instance->FinishAs("Level"));
    Frame();
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultStars), c.stars);
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultFollowers), std::to_string(c.followers));
  }
}
