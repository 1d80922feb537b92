/*
 * Tests the real menu template from the outside: components are looked up by enum through
 * GUIManager, and clicks are sent as screen points through the UI system. Each test first builds a
 * ShippedMenus, which sizes the screen, straps the manager and runs one frame; the static
 * GUIManager lookups come after that. A menu is then brought up with Show before its buttons are
 * tapped or its draw items read.
 */
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "menu_test_helpers.h"

using namespace engine;
using namespace menutest;

namespace {
// The menus as the game ships them: instantiated from the UI template and strapped.
struct ShippedMenus {
  // The order of these members matters, as they are initialised from top to bottom: root and ui
  // need world, and frame needs root.
  World world;
  SceneObject& root = world.Instantiate("UI/Menus");
  Base::B_UI_ManagerMainFrame* frame = root.GetComponent<Base::B_UI_ManagerMainFrame>();
  ui::UISystem& ui = world.System<ui::UISystem>();

  ShippedMenus() {
    ui.SetScreenSize(540, 960);
    frame->ManagerStrapping().Result();
    world.Tick(0.016f);
  }
  // Presses and releases at the centre of the object's rectangle. The UI system gets just the
  // point, so whatever lies on top there takes the click, which may be something other than o. The
  // object must have a screen rectangle.
  void Tap(const SceneObject& o) {
    glm::vec2 c = ui.ScreenRectOf(o)->center();
    ui.PointerDown(c.x, c.y);
    ui.PointerUp(c.x, c.y);
    world.Tick(0.016f);
  }
  // Ticks until the time given to ActivateOnePanel has passed. Because the loop tests t <= time
  // from 0, a time of 0 still gets one frame, and 0.2 gets at least the four ticks of 0.05 that
  // cover it.
  void Show(Enum_MenuTypes menu, float time) {
    GUIManager::ActivateOnePanel(menu, time);
    for (float t = 0; t <= time; t += 0.05f) world.Tick(0.05f);
  }
};

template <class E>
void ExpectEveryMemberFound(const std::vector<std::pair<E, char>>& members) {
  for (auto [member, kind] : members) {
    const void* found = nullptr;
    switch (kind) {
      case 'B': found = GUIManager::GetButton(member); break;
      case 'T': found = GUIManager::GetText(member); break;
      case 'P': found = GUIManager::GetPanel(member); break;
      case 'I': found = GUIManager::GetImage(member); break;
    }
    EXPECT_NE(found, nullptr) << EnumName(member);
  }
}
}  // namespace

TEST(ShippedMenus, EveryComponentName_IsFoundInItsMenu_AsItsKind) {
  // Stands before the menus so that it is already listening while they are instantiated and
  // strapped.
  LogCapture log;
  ShippedMenus m;
  using GO = Enum_Menu_GameOverComponent;
  ExpectEveryMemberFound<Enum_Menu_MainComponent>(
      {{Enum_Menu_MainComponent::ButtonPanel, 'P'}, {Enum_Menu_MainComponent::BTN_Start, 'B'}});
  ExpectEveryMemberFound<Enum_Menu_PlayerOverlayComponent>({{Enum_Menu_PlayerOverlayComponent::PlayerScorePanel, 'P'},
                                                           {Enum_Menu_PlayerOverlayComponent::PlayerScoreText, 'T'},
                                                           {Enum_Menu_PlayerOverlayComponent::SwarmText, 'T'},
                                                           {Enum_Menu_PlayerOverlayComponent::LevelText, 'T'},
                                                           {Enum_Menu_PlayerOverlayComponent::ComboText, 'T'},
                                                           {Enum_Menu_PlayerOverlayComponent::ProgressFill, 'I'}});
  ExpectEveryMemberFound<Enum_Menu_PausedComponent>({{Enum_Menu_PausedComponent::PausedPanel, 'P'}});
  ExpectEveryMemberFound<GO>({{GO::Background, 'I'}, {GO::EndingPanel, 'P'}, {GO::SuccessText, 'T'}, {GO::BTN_Sucess, 'B'},
                              {GO::NextLevelText, 'T'}, {GO::FailText_0, 'T'}, {GO::FailText_1, 'T'}, {GO::BTN_Fail, 'B'},
                              {GO::ResultStars, 'T'}, {GO::ResultScore, 'T'}, {GO::ResultFollowers, 'T'}, {GO::ResultBest, 'T'}});
  ExpectEveryMemberFound<Enum_Menu_LoadingComponent>({{Enum_Menu_LoadingComponent::LoadingPanel, 'P'},
                                                     {Enum_Menu_LoadingComponent::LoadingBackground, 'I'},
                                                     {Enum_Menu_LoadingComponent::LoadingText, 'T'}});
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  // A lookup that isn't null could still have reached the wrong text; the wording shows it is the
  // right one.
  EXPECT_EQ(GUIManager::GetText(GO::NextLevelText)->TextComponent->text(), "next level");
}

TEST(ShippedMenus, ClicksByScreenPosition_ReachTheButtonsThroughTheFacade) {
  ShippedMenus m;
  // The handlers add to one list, so each check covers the order of the clicks as well as stray or
  // doubled ones.
  std::vector<std::string> pressed;
  GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->AddFunction([&] { pressed.push_back("start"); });
  GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)->AddFunction([&] { pressed.push_back("next"); });
  GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Fail)->AddFunction([&] { pressed.push_back("retry"); });
  const SceneObject& start = GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject();
  const SceneObject& next = GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)->gameObject();

  // Right after strapping all five menus stand on top of each other; the loading screen covers the rest.
  m.Tap(start);
  EXPECT_TRUE(pressed.empty());

  m.Show(Enum_MenuTypes::Menu_Main, 0.2f);
  // Kept for later: once another menu is up, the same point is pressed again to see that the start
  // button no longer answers there.
  glm::vec2 startAt = m.ui.ScreenRectOf(start)->center();
  EXPECT_NEAR(startAt.x, 270.0f, 0.5f);  // centred on the 540-pixel-wide screen
  m.Tap(start);
  EXPECT_EQ(pressed, (std::vector<std::string>{"start"}));

  m.Show(Enum_MenuTypes::Menu_GameOver, 0.0f);
  GUIManager::GameOver->EnableOverUI(true);
  // This press should add nothing. It has no check of its own; had it reached the start button, a
  // second "start" would stand before "next" in the comparison below.
  m.ui.PointerDown(startAt.x, startAt.y);  // where the parked main menu's button was
  m.ui.PointerUp(startAt.x, startAt.y);
  m.world.Tick(0.016f);
  m.Tap(next);
  EXPECT_EQ(pressed, (std::vector<std::string>{"start", "next"}));

  // Turns to the failed ending, whose retry button must now take the tap.
  GUIManager::GameOver->EnableOverUI(false);
  m.world.Tick(0.016f);
  m.Tap(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Fail)->gameObject());
  EXPECT_EQ(pressed, (std::vector<std::string>{"start", "next", "retry"}));
}

// White panels with rounded corners; the main menu's panel is opaque, so the bee and
// what moves behind it never show through.
TEST(ShippedMenus, Look_WhitePanelsWithRoundedCorners_TheMenusPanelOpaque) {
  ShippedMenus m;
  m.Show(Enum_MenuTypes::Menu_Main, 0.0f);
  std::vector<ui::DrawItem> items;
  m.ui.CollectDrawItems(items);
  const auto* panel = GUIManager::GetPanel(Enum_Menu_MainComponent::ButtonPanel);
  // Without this flag the test would pass when the panel isn't drawn, as the checks in the loop
  // would not run.
  bool seen = false;
  for (auto& item : items)
    if (&item.graphic->gameObject() == &panel->gameObject()) {
      seen = true;
      EXPECT_EQ(item.color.a, 1.0f);
      EXPECT_NEAR(item.cornerRadius, 12.0f, 1e-3f);  // 24 reference pixels on a half-size screen
      EXPECT_GE(item.rect.x, 0.0f);
      EXPECT_LE(item.rect.x + item.rect.width, 540.0f);
    }
  EXPECT_TRUE(seen);

  // The results panel, over the dance: opaque too.
  m.Show(Enum_MenuTypes::Menu_GameOver, 0.0f);
  // Emptied so that the search below can't match items gathered while the main menu was up.
  items.clear();
  m.ui.CollectDrawItems(items);
  const auto* results = GUIManager::GetPanel(Enum_Menu_GameOverComponent::EndingPanel);
  // Stops the test here, because the loop dereferences results.
  ASSERT_NE(results, nullptr);
  bool shown = false;
  for (auto& item : items)
    if (&item.graphic->gameObject() == &results->gameObject()) {
      shown = true;
      EXPECT_EQ(item.color.a, 1.0f);
    }
  EXPECT_TRUE(shown);
}
