/*
 * These tests look at a single menu: how SetupFrame turns its listed wrappers into one dictionary
 * per kind, how lookups read them, and how the menu's rectangle moves. The kinds are built in the
 * order text, slider, button, image, panel, toggle, and a repeated name faults the task at that
 * point. A dictionary is absent until set-up reaches its kind, and a later set-up replaces it.
 * Lookups do not see changes to wrappers until set-up runs again.
 */
#include <gtest/gtest.h>

#include "engine/ui/safe_area.h"
#include "menu_test_helpers.h"

using namespace engine;
using namespace menutest;

namespace {
// The text must match the logged message letter for letter, odd spelling included.
const std::string kMissStart = "The BTN_Start Component Cound't be found";
}

TEST(MenuSubFrame, BeforeSetup_HasNoDictionaries_AndLookupsYieldNothing) {
  World world;
  LogCapture log;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  // The wrapper is there, but lookups read the dictionaries and not the list, so before set-up it
  // is not found.
  Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Start");
  EXPECT_FALSE(menu.ButtonDictionary.has_value());
  EXPECT_FALSE(menu.TMProDictionary.has_value());
  EXPECT_EQ(menu.GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
  EXPECT_EQ(log.errors, (std::vector<std::string>{kMissStart}));
}

TEST(MenuSubFrame, EmptyList_GivesSixEmptyDictionaries_EveryLookupLogsAndYieldsNothing) {
  World world;
  LogCapture log;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  // A null parent is accepted, so a menu can be set up without a main frame.
  auto setup = menu.SetupFrame(nullptr);
  EXPECT_TRUE(setup.IsCompleted());
  EXPECT_FALSE(setup.IsFaulted());
  // Empty is different from absent: the dictionaries now have a value, so dereferencing them is
  // allowed here.
  for (bool empty : {menu.TMProDictionary->empty(), menu.SliderDictionary->empty(), menu.ButtonDictionary->empty(),
                     menu.ImageDictionary->empty(), menu.PanelDictionary->empty(), menu.ToggleDictionary->empty()})
    EXPECT_TRUE(empty);
  EXPECT_EQ(menu.GetText("BTN_Start"), nullptr);
  EXPECT_EQ(menu.GetSlider("BTN_Start"), nullptr);
  EXPECT_EQ(menu.GetButton("BTN_Start"), nullptr);
  EXPECT_EQ(menu.GetImage("BTN_Start"), nullptr);
  EXPECT_EQ(menu.GetPanel("BTN_Start"), nullptr);
  EXPECT_EQ(menu.GetToggle("BTN_Start"), nullptr);
  // The message names the key but not the kind, so the six misses log the same line.
  EXPECT_EQ(log.errors, std::vector<std::string>(6, kMissStart));
}

TEST(MenuSubFrame, NamesAreUniquePerKind_TextAndButtonMayShareOne) {
  World world;
  LogCapture log;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  // Button and text share one name, as do image and panel below. Each kind has its own dictionary,
  // so neither pair counts as a repeat.
  auto& button = Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Start");
  auto& text = Wrapper<UI_CTMProGUISubframe>(world, menu, "BTN_Start");
  auto& image = Wrapper<UI_CImageSubframe>(world, menu, "ButtonPanel");
  Wrapper<UI_CPanelSubframe>(world, menu, "ButtonPanel");
  Wrapper<UI_CSliderSubframe>(world, menu, "Volume");
  Wrapper<UI_CToggleSubframe>(world, menu, "Sound");
  EXPECT_FALSE(menu.SetupFrame(nullptr).IsFaulted());
  EXPECT_EQ(menu.GetButton(Enum_Menu_MainComponent::BTN_Start), &button);
  EXPECT_EQ(menu.GetText(Enum_Menu_MainComponent::BTN_Start), &text);
  EXPECT_EQ(menu.GetImage("ButtonPanel"), &image);
  EXPECT_NE(menu.GetPanel("ButtonPanel"), nullptr);
  EXPECT_NE(menu.GetSlider("Volume"), nullptr);
  EXPECT_NE(menu.GetToggle("Sound"), nullptr);
  EXPECT_TRUE(log.errors.empty());
}

TEST(MenuSubFrame, KeysAreEnumNamesExactly_NotObjectNames) {
  World world;
  LogCapture log;
  auto& menu = Menu<UI_Gameover>(world, Canvas(world), Enum_MenuTypes::Menu_GameOver);
  auto& success = Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Success");  // one letter off
  // The object gets the very name that is looked up, and the lookup still misses, since the key
  // comes from EnumName.
  success.gameObject().SetName("BTN_Sucess");                                     // object names play no part
  menu.SetupFrame(nullptr).Result();
  EXPECT_EQ(menu.GetButton(Enum_Menu_GameOverComponent::BTN_Sucess), nullptr);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"The BTN_Sucess Component Cound't be found"}));
  // Changing EnumName alone does not move the entry; the second SetupFrame rebuilds the dictionary
  // under the new key.
  success.EnumName = "BTN_Sucess";
  menu.SetupFrame(nullptr).Result();
  EXPECT_EQ(menu.GetButton(Enum_Menu_GameOverComponent::BTN_Sucess), &success);
}

TEST(MenuSubFrame, KindComesFromTheWrapperOnTheListedObject) {
  World world;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  // Listed through its panel wrapper, the object also carries a text wrapper (unlisted).
  auto& panel = Wrapper<UI_CPanelSubframe>(world, menu, "ButtonPanel");
  // Added straight to the object and not to the menu's list, yet set-up finds it: it goes from a
  // listed wrapper to its object and registers the wrappers found there.
  auto& text = panel.gameObject().AddComponent<UI_CTMProGUISubframe>();
  text.EnumName = "Caption";
  menu.SetupFrame(nullptr).Result();
  EXPECT_EQ(menu.GetPanel("ButtonPanel"), &panel);
  LogCapture log;
  EXPECT_EQ(menu.GetText("Caption"), &text);
}

TEST(MenuSubFrame, DuplicateName_EndsSetupAtThatKind_EarlierKindsStay) {
  World world;
  LogCapture log;
  auto& menu = Menu<UI_Gameover>(world, Canvas(world), Enum_MenuTypes::Menu_GameOver);
  Wrapper<UI_CTMProGUISubframe>(world, menu, "SuccessText");
  auto& first = Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Sucess");
  Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Sucess");
  // This name is not a repeat, but it comes after one, so it is not registered and the
  // dictionary's size stays 1.
  Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Fail");
  Wrapper<UI_CImageSubframe>(world, menu, "Background");
  auto setup = menu.SetupFrame(nullptr);
  EXPECT_TRUE(setup.IsFaulted());
  setup.TakeError();
  // Text and slider come before button and were finished, the slider dictionary being empty.
  // Image, panel and toggle come after it and were not begun.
  EXPECT_TRUE(menu.TMProDictionary.has_value());
  EXPECT_TRUE(menu.SliderDictionary.has_value());
  ASSERT_TRUE(menu.ButtonDictionary.has_value());
  EXPECT_EQ(menu.ButtonDictionary->size(), 1u);
  // The first wrapper of a repeated name keeps its entry; the second does not overwrite it.
  EXPECT_EQ(menu.GetButton(Enum_Menu_GameOverComponent::BTN_Sucess), &first);
  EXPECT_FALSE(menu.ImageDictionary.has_value());
  EXPECT_FALSE(menu.PanelDictionary.has_value());
  EXPECT_FALSE(menu.ToggleDictionary.has_value());
  EXPECT_EQ(menu.GetImage(Enum_Menu_GameOverComponent::Background), nullptr);
}

TEST(MenuSubFrame, FailedSetupAfterAGoodOne_LeavesLaterKindsAsTheyWere) {
  World world;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  Wrapper<UI_CButtonTMProSubframe>(world, menu, "BTN_Start");
  auto& image = Wrapper<UI_CImageSubframe>(world, menu, "ButtonPanel");
  // This good set-up fills the image dictionary that has to survive the failure below.
  menu.SetupFrame(nullptr).Result();
  // An object carrying two listed wrappers registers one of them twice.
  auto& shared = Wrapper<UI_CTMProGUISubframe>(world, menu, "Caption");
  auto& second = shared.gameObject().AddComponent<UI_CButtonTMProSubframe>();
  second.EnumName = "Other";
  // The object is now listed twice, so set-up visits it twice and meets the text name Caption a
  // second time. Text is the first kind, so the second set-up ends there and the other
  // dictionaries are still those of the first.
  menu.SubComponents.emplace_back(&second);
  auto setup = menu.SetupFrame(nullptr);
  ASSERT_TRUE(setup.IsFaulted());
  setup.TakeError();
  EXPECT_EQ(menu.TMProDictionary->size(), 1u);  // the failing kind keeps what came before the repeat
  EXPECT_EQ(menu.SliderDictionary->size(), 0u);
  EXPECT_EQ(menu.GetImage("ButtonPanel"), &image);  // from the first set-up
}

TEST(MenuSubFrame, EnableAndDisable_MoveTheRectangleAtTheNextTweenUpdate) {
  World world;
  auto& menu = Menu<UI_Main>(world, Canvas(world), Enum_MenuTypes::Menu_Main);
  menu.transform().SetLocalPosition({100, 0, 0});
  menu.EnableUI(0.0f, true);
  // The request alone moves nothing; even with zero duration the change waits for the tick.
  EXPECT_EQ(At(menu), glm::vec3(100, 0, 0));
  world.Tick(0.016f);
  EXPECT_EQ(At(menu), glm::vec3(0, 0, 0));
  menu.DisableUI(0.0f, true);
  world.Tick(0.016f);
  // DisableUI has its own far-off place, apart from the parking places that GUIManager uses.
  EXPECT_EQ(At(menu), glm::vec3(5000, 5000, 5000));
  // A slide with the default ease (out-quad), snapped to whole numbers.
  menu.MoveUI({1001, 0, 0}, 1.0f, true);
  world.Tick(0.5f);
  // Half the time covers three quarters of the way with out-quad: 5000 - 3999 * 0.75 = 2000.75,
  // which snaps to 2001.
  EXPECT_EQ(At(menu).x, std::round(5000 + (1001 - 5000) * 0.75f));
  // Unlike the tweened moves, MoveUIRect has set the position by the time its task returns, with
  // no tick in between.
  menu.MoveUIRect({7, 8, 9}).Result();
  EXPECT_EQ(At(menu), glm::vec3(7, 8, 9));
}

TEST(MenuSubFrame, SafeAreaMenu_GetsExactlyOneAdapterWhenStrapped) {
  World world;
  FiveMenus ui(world);
  ui.main->SafeArea = true;
  ui.frame->ManagerStrapping().Result();
  // Exactly one matters, as a second adapter would sit on the same rectangle. The paused menu,
  // whose flag was left alone, gets none.
  EXPECT_EQ(ui.main->gameObject().GetComponents<engine::ui::SafeArea>().size(), 1u);
  EXPECT_EQ(ui.paused->gameObject().GetComponents<engine::ui::SafeArea>().size(), 0u);
  EXPECT_EQ(ui.main->Parent.get(), ui.frame);
}

TEST(MenuSubFrame, Flush_EmptiesParentAndList_KeepsDictionaries) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  auto* start = GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start);
  ui.main->FlushFrameData().Result();
  EXPECT_FALSE(ui.main->Parent);
  EXPECT_TRUE(ui.main->SubComponents.empty());
  // Flushing leaves the dictionaries in place, so the lookup still returns the same wrapper as
  // before.
  EXPECT_EQ(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), start);
  // Set-up rebuilds from the list, which the flush emptied, so the old button entry disappears
  // here and not at the flush.
  ui.main->SetupFrame(ui.frame).Result();  // nothing listed any more
  LogCapture log;
  EXPECT_EQ(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
}
