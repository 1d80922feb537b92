/*
 * These tests strap a main frame holding five menus and then drive them through the static
 * GUIManager facade. Strapping sets up the listed menus, fills the facade's five references and
 * sends the menus to the origin. From then on a menu is shown by moving it to the origin and
 * hidden by moving it to its own parking place, 1500 units from the next. Moves are tweens that
 * need a world tick, while pointer input switches at the call itself. References and the frame
 * instance are static, so they are shared by whatever worlds exist.
 */
#include <gtest/gtest.h>

#include "game/ui/ui_default.h"
#include "menu_test_helpers.h"

using namespace engine;
using namespace menutest;

namespace {
// The order here is the order of the expected lists below. Parked, the five stand at x = 1500,
// 3000, 4500, 6000 and 7500.
std::vector<glm::vec3> Places(const FiveMenus& ui) {
  return {At(*ui.gameOver), At(*ui.loading), At(*ui.main), At(*ui.paused), At(*ui.overlay)};
}
const glm::vec3 kOrigin{0, 0, 0};
}  // namespace

TEST(GUIManager, Strapping_FillsTheFiveReferences_AndShowsAllMenusAtTheOrigin) {
  World world;
  FiveMenus ui(world);
  // Two menus start off the origin, so finding them there later proves that strapping moved them.
  // The casts give the list one element type.
  for (auto* m : {static_cast<Component*>(ui.main), static_cast<Component*>(ui.loading)})
    m->transform().SetLocalPosition({100, 0, 0});
  auto strapping = ui.frame->ManagerStrapping();
  // The task has finished when ManagerStrapping returns; no tick is needed for the references,
  // just for the positions.
  EXPECT_TRUE(strapping.IsCompleted());
  EXPECT_FALSE(strapping.IsFaulted());
  EXPECT_EQ(Base::B_UI_ManagerMainFrame::instance.get(), ui.frame);
  EXPECT_EQ(GUIManager::GameOver.get(), ui.gameOver);
  EXPECT_EQ(GUIManager::Loading.get(), ui.loading);
  EXPECT_EQ(GUIManager::Main.get(), ui.main);
  EXPECT_EQ(GUIManager::Paused.get(), ui.paused);
  EXPECT_EQ(GUIManager::PlayerOverlay.get(), ui.overlay);
  world.Tick(0.016f);
  EXPECT_EQ(Places(ui), std::vector<glm::vec3>(5, kOrigin));
}

TEST(GUIManager, ActivateOnePanel_ShowsThatMenu_ParksTheOthers) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_GameOver, 0.0f);
  // Even a move of zero duration is carried out at the next tick.
  world.Tick(0.016f);
  EXPECT_EQ(Places(ui), (std::vector<glm::vec3>{kOrigin, {3000, 0, 0}, {4500, 0, 0}, {6000, 0, 0}, {7500, 0, 0}}));

  // The value 42 matches no menu, so nothing is shown and the game over menu, visible until now,
  // is parked at 1500 as well.
  GUIManager::ActivateOnePanel(static_cast<Enum_MenuTypes>(42), 0.0f);
  world.Tick(0.016f);
  EXPECT_EQ(Places(ui),
            (std::vector<glm::vec3>{{1500, 0, 0}, {3000, 0, 0}, {4500, 0, 0}, {6000, 0, 0}, {7500, 0, 0}}));
}

TEST(GUIManager, OnlyTheMenuSentToTheOrigin_TakesThePointer_FromTheMomentItIsSent) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  // Reports the input state in the same menu order as Places, so the position of true tells which
  // menu takes the pointer.
  auto takers = [&] {
    std::vector<bool> out;
    for (Base::B_UI_MenuSubFrame* m : {static_cast<Base::B_UI_MenuSubFrame*>(ui.gameOver),
                                       static_cast<Base::B_UI_MenuSubFrame*>(ui.loading),
                                       static_cast<Base::B_UI_MenuSubFrame*>(ui.main),
                                       static_cast<Base::B_UI_MenuSubFrame*>(ui.paused),
                                       static_cast<Base::B_UI_MenuSubFrame*>(ui.overlay)})
      out.push_back(m->TakesInput());
    return out;
  };
  EXPECT_EQ(takers(), std::vector<bool>(5, true)) << "all shown at the origin after strapping";
  // No tick runs anywhere in this test, so the flags cannot depend on where the menus are. That
  // keeps a menu on its way out from receiving clicks meant for the one coming in.
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_GameOver, 0.0f);
  // Before any tween has moved a thing.
  EXPECT_EQ(takers(), (std::vector<bool>{true, false, false, false, false}));
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.3f);
  EXPECT_EQ(takers(), (std::vector<bool>{false, false, true, false, false})) << "a menu sliding in takes it at once";
  (void)GUIManager::DeactivateAllPanelsWithAnim();
  EXPECT_EQ(takers(), std::vector<bool>(5, false)) << "a menu sliding out, at once";
}

TEST(GUIManager, ActivateMainOverTime_RightAfterStrapping_ParksItFirstThenSlidesIn) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  // No tick separates this from strapping, so the menu's pending move to the origin must not win
  // over the slide. The menu first goes to its park at 4500 and starts from there.
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.2f);
  world.Tick(0.1f);
  // Half-way with out-quad: three quarters of the way from 4500 to 0, snapped.
  EXPECT_EQ(At(*ui.main), glm::vec3(1125, 0, 0));
  EXPECT_EQ(At(*ui.overlay), glm::vec3(7500, 0, 0));
  world.Tick(0.1f);
  EXPECT_EQ(At(*ui.main), kOrigin);
}

TEST(GUIManager, FirstMenuOfAType_WinsTheReference_EvenIfItIsNotOfTheRightClass) {
  {
    World world;
    FiveMenus ui(world);
    auto& second = Menu<UI_Main>(world, *ui.canvas, Enum_MenuTypes::Menu_Main, "SecondMain");
    // Both candidates have the right class here, so the order in the list alone decides.
    ui.frame->Subframes.emplace_back(&second);
    ui.frame->ManagerStrapping().Result();
    EXPECT_EQ(GUIManager::Main.get(), ui.main);
  }
  {
    World world;
    FiveMenus ui(world);
    auto& impostor = Menu<UI_Default>(world, *ui.canvas, Enum_MenuTypes::Menu_Main, "Default");
    // Placed at the front, the impostor is the first entry of type Menu_Main. The search stops at
    // it by type, and as it is not a UI_Main the reference stays empty, although a real one
    // follows in the list.
    ui.frame->Subframes.insert(ui.frame->Subframes.begin(), Ref<Base::B_UI_MenuSubFrame>(&impostor));
    ui.frame->ManagerStrapping().Result();
    EXPECT_FALSE(GUIManager::Main);
    // Capturing begins after strapping, so the list holds just what the lookup itself logs.
    LogCapture log;
    EXPECT_EQ(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
    EXPECT_EQ(log.errors, (std::vector<std::string>{"The BTN_Start Component Cound't be found"}));
    GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.0f);  // nothing to show: no failure
    world.Tick(0.016f);
  }
}

TEST(GUIManager, Lookups_ReadOnlyTheMenuOfTheirEnumeration) {
  World world;
  FiveMenus ui(world);
  // Added before strapping, so it is registered in the main menu under the same name as the game
  // over button. The enumeration type of the key, not the name alone, picks the menu to search.
  auto& lookalike = Wrapper<UI_CButtonTMProSubframe>(world, *ui.main, "BTN_Sucess");
  ui.frame->ManagerStrapping().Result();
  auto* success = GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess);
  ASSERT_NE(success, nullptr);
  EXPECT_NE(success, &lookalike);
  EXPECT_EQ(success->Parent.get(), nullptr);  // set-up of a wrapper is an authoring step
  EXPECT_EQ(&success->gameObject().transform().parent()->gameObject(), &ui.gameOver->gameObject());
  EXPECT_NE(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Fail), nullptr);
  EXPECT_NE(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
  LogCapture log;
  // The menus exist but hold no wrapper of these names: a miss returns null and logs the name
  // asked for, so callers must check the result.
  EXPECT_EQ(GUIManager::GetText(Enum_Menu_PlayerOverlayComponent::PlayerScoreText), nullptr);
  EXPECT_EQ(GUIManager::GetPanel(Enum_Menu_PausedComponent::PausedPanel), nullptr);
  EXPECT_EQ(log.errors, (std::vector<std::string>{"The PlayerScoreText Component Cound't be found",
                                                  "The PausedPanel Component Cound't be found"}));
}

TEST(GUIManager, EnableOverUI_ShowsExactlyOneOfTheTwoParts) {
  World world;
  FiveMenus ui(world);
  auto& success = world.CreateObject("Success", &ui.gameOver->transform());
  auto& fail = world.CreateObject("Fail", &ui.gameOver->transform());
  ui.gameOver->SuccessUI = Ref<SceneObject>(&success);
  ui.gameOver->FailUI = Ref<SceneObject>(&fail);
  // The argument picks the part to show and the other one is hidden in the same call, so switching
  // needs no reset in between.
  ui.gameOver->EnableOverUI(true);
  EXPECT_TRUE(success.activeSelf());
  EXPECT_FALSE(fail.activeSelf());
  ui.gameOver->EnableOverUI(false);
  EXPECT_FALSE(success.activeSelf());
  EXPECT_TRUE(fail.activeSelf());
  ui.gameOver->FailUI = nullptr;  // a missing part is skipped
  ui.gameOver->EnableOverUI(true);
  EXPECT_TRUE(success.activeSelf());
}

TEST(GUIManager, DeactivateAllPanelsWithAnim_ReturnsATweenThatEndsWhenAllAreParked) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  // Brings the menus to the origin first, so the animation has the full way to go.
  world.Tick(0.016f);
  bool done = false;
  Tween last = GUIManager::DeactivateAllPanelsWithAnim().OnComplete([&] { done = true; });
  // Nineteen ticks of 0.1 s make 1.9 s, just short of the two-second animation; the twentieth
  // completes it. A caller can therefore hang follow-up work on the returned tween.
  for (int i = 0; i < 19; ++i) world.Tick(0.1f);
  EXPECT_FALSE(done);
  EXPECT_TRUE(last.IsActive());
  world.Tick(0.1f);
  EXPECT_TRUE(done);
  EXPECT_EQ(Places(ui),
            (std::vector<glm::vec3>{{1500, 0, 0}, {3000, 0, 0}, {4500, 0, 0}, {6000, 0, 0}, {7500, 0, 0}}));
}

TEST(GUIManager, MissingMenuType_FailsTheStrapping_LaterReferencesStayEmpty_NothingIsShown) {
  World world;
  LogCapture log;
  FiveMenus ui(world);
  // Takes the main menu off the frame's list; its object stays in the world. References are filled
  // in the order game over, loading, main, paused, overlay, so the failure at main leaves the
  // first two set and the last three empty.
  std::erase_if(ui.frame->Subframes, [&](auto& m) { return m == ui.main; });
  // Off the origin, so the position after the tick tells whether the menus were shown.
  for (auto& m : ui.frame->Subframes) m->transform().SetLocalPosition({100, 0, 0});
  auto strapping = ui.frame->ManagerStrapping();
  ASSERT_TRUE(strapping.IsFaulted());
  EXPECT_THROW(strapping.Result(), std::runtime_error);
  EXPECT_TRUE(GUIManager::GameOver);
  EXPECT_TRUE(GUIManager::Loading);
  EXPECT_FALSE(GUIManager::Main);
  EXPECT_FALSE(GUIManager::Paused);
  EXPECT_FALSE(GUIManager::PlayerOverlay);
  world.Tick(0.016f);
  EXPECT_EQ(At(*ui.gameOver), glm::vec3(100, 0, 0));  // step 4 did not run
}

TEST(GUIManager, EmptyReferences_BeforeSetupOrAfterFlush_DoNothing) {
  World world;
  FiveMenus ui(world);
  // Nothing has been strapped, so the facade has no menus to move and the calls leave the five
  // where they are.
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.0f);
  GUIManager::DeactivateAllPanels();
  // With no menu to animate there is no tween, so a caller has to test valid() before relying on
  // its completion.
  EXPECT_FALSE(GUIManager::DeactivateAllPanelsWithAnim().valid());
  world.Tick(0.016f);
  EXPECT_EQ(Places(ui), std::vector<glm::vec3>(5, kOrigin));
  ui.frame->ManagerStrapping().Result();
  // Flushing clears the facade's references while the menus themselves go on existing; lookups
  // then miss and log as before set-up.
  GUIManager::FlushData();
  EXPECT_FALSE(GUIManager::Main);
  LogCapture log;
  EXPECT_EQ(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST(GUIManager, SecondMainFrame_DestroysItsOwnObject_ButStillSetsUpItsMenus) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  auto& other = world.CreateObject("SecondFrame");
  auto& second = other.AddComponent<Base::B_UI_ManagerMainFrame>();
  // The extra menu hangs under the canvas, not under the second frame, so it outlives the
  // destruction of that frame's object.
  auto& extra = Menu<UI_Paused>(world, *ui.canvas, Enum_MenuTypes::Menu_Paused, "Extra");
  second.Subframes.emplace_back(&extra);
  // A Ref turns false when its object is destroyed, which is how the test sees the destruction
  // after the tick.
  Ref<SceneObject> otherRef(&other);
  auto strapping = second.ManagerStrapping();  // the facade still reads the first frame
  EXPECT_FALSE(strapping.IsFaulted());
  // Having a dictionary proves that the menu went through set-up, even though its frame lost to
  // the existing instance.
  EXPECT_TRUE(extra.ButtonDictionary.has_value());
  EXPECT_EQ(Base::B_UI_ManagerMainFrame::instance.get(), ui.frame);
  world.Tick(0.016f);
  EXPECT_FALSE(otherRef);
  EXPECT_EQ(Base::B_UI_ManagerMainFrame::instance.get(), ui.frame);
}

TEST(GUIManager, AddChilds_CollectsMenusDepthFirst) {
  World world;
  auto& canvas = Canvas(world);
  auto& frame = canvas.AddComponent<Base::B_UI_ManagerMainFrame>();
  auto& a = Menu<UI_Main>(world, canvas, Enum_MenuTypes::Menu_Main, "A");
  auto& group = world.CreateObject("Group", &canvas.transform());
  auto& b = Menu<UI_Paused>(world, group, Enum_MenuTypes::Menu_Paused, "B");
  // C sits inside another menu, so the search must go on below a menu it has found. The expected
  // order is A, B, C, D; a search level by level would give A, D, B, C.
  auto& c = Menu<UI_Loading>(world, b.gameObject(), Enum_MenuTypes::Menu_Loading, "C");
  auto& d = Menu<UI_Gameover>(world, canvas, Enum_MenuTypes::Menu_GameOver, "D");
  frame.AddChilds(canvas.transform());
  std::vector<Base::B_UI_MenuSubFrame*> got;
  for (auto& m : frame.Subframes) got.push_back(m.get());
  EXPECT_EQ(got, (std::vector<Base::B_UI_MenuSubFrame*>{&a, &b, &c, &d}));
}

TEST(GUIManager, ShowingAnotherMenuMidSlide_LeavesOnlyThatMenuOnScreen) {
  World world;
  FiveMenus ui(world);
  ui.frame->ManagerStrapping().Result();
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.2f);
  world.Tick(0.1f);  // the main menu is half-way in when the start button is pressed
  GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_PlayerOverlay, 0.0f);
  // Half a second is well over the 0.1 s left of the slide. If the slide were still running, the
  // main menu would end at the origin together with the overlay.
  for (int i = 0; i < 5; ++i) world.Tick(0.1f);
  EXPECT_EQ(Places(ui), (std::vector<glm::vec3>{{1500, 0, 0}, {3000, 0, 0}, {4500, 0, 0}, {6000, 0, 0}, kOrigin}));
}

TEST(GUIManager, FailedMenuSetup_IsLoggedAndSkipped_TheOtherMenusWork) {
  World world;
  LogCapture log;
  FiveMenus ui(world);
  // Registration fails at the repeated button name. Images are registered after buttons, so the
  // Background wrapper is not reached and its lookup misses.
  Wrapper<UI_CButtonTMProSubframe>(world, *ui.gameOver, "BTN_Sucess");  // a second one of that name
  Wrapper<UI_CImageSubframe>(world, *ui.gameOver, "Background");
  auto strapping = ui.frame->ManagerStrapping();
  // One menu's failure is logged and strapping carries on, so the frame's task must not be
  // faulted.
  EXPECT_FALSE(strapping.IsFaulted());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("BTN_Sucess"), std::string::npos) << log.errors[0];
  EXPECT_NE(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start), nullptr);
  EXPECT_EQ(ui.gameOver->ButtonDictionary->size(), 2u);  // BTN_Sucess and BTN_Fail, listed before the repeat
  EXPECT_FALSE(ui.gameOver->ImageDictionary.has_value());
  EXPECT_EQ(GUIManager::GetImage(Enum_Menu_GameOverComponent::Background), nullptr);
}

TEST(GUIManager, AMenuStillSlidingIn_StaysParked_WhenAnotherMenuIsShownMidSlide) {
  // The switch comes half-way through the slide: the slide must not go on afterwards.
  for (bool byDeactivating : {false, true}) {
    World world;
    FiveMenus ui(world);
    ui.frame->ManagerStrapping().Result();
    GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_Main, 0.4f);
    world.Tick(0.1f);
    // These two checks guard the test itself. After 0.1 of 0.4 s the out-quad ease has covered
    // 0.4375 of the way, so the menu stands near x = 2531, neither parked nor arrived.
    ASSERT_NE(At(*ui.main), GUIManager::kMainPark) << "sliding";
    ASSERT_NE(At(*ui.main), kOrigin) << "not there yet";
    if (byDeactivating)
      GUIManager::DeactivateAllPanels();
    else
      GUIManager::ActivateOnePanel(Enum_MenuTypes::Menu_GameOver, 0.0f);
    for (int i = 0; i < 6; ++i) world.Tick(0.1f);  // well past the slide's end
    EXPECT_EQ(At(*ui.main), GUIManager::kMainPark) << (byDeactivating ? "deactivated" : "another shown");
  }
}
