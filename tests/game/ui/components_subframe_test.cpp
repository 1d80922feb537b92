/*
 * These tests cover the thin wrappers that menus hold around buttons, images, texts, toggles,
 * sliders and panels. A wrapper and its widget sit on the same object, and the tests act through
 * the wrapper, then read the widget, or the other way round for listeners. Panels are also parked
 * and brought back, which takes a world tick to show. The last test runs the same operations with
 * the widgets absent.
 */
#include <gtest/gtest.h>

#include "engine/ui/safe_area.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "menu_test_helpers.h"

using namespace engine;
using namespace menutest;

namespace {
// The members are initialised in this order, and the canvas and menu live inside the world, so the
// world has to come first.
struct Fixture {
  World world;
  SceneObject& canvas = Canvas(world);
  UI_Main& menu = Menu<UI_Main>(world, canvas, Enum_MenuTypes::Menu_Main);
};
}  // namespace

TEST(ComponentSubframes, ButtonListeners_RunInTheOrderAdded_OnEveryClick) {
  Fixture f;
  auto& w = Wrapper<UI_CButtonTMProSubframe>(f.world, f.menu, "BTN_Start");
  // The button is added after its wrapper, so the wrapper has to find it when AddFunction is
  // called rather than when it is created.
  auto& button = w.gameObject().AddComponent<ui::Button>();
  std::string calls;
  w.AddFunction([&] { calls += 'A'; });
  w.AddFunction([&] { calls += 'B'; });
  // Two clicks give ABAB: listeners stay registered after a click, and the second one added runs
  // second.
  button.Click();
  button.Click();
  EXPECT_EQ(calls, "ABAB");
}

TEST(ComponentSubframes, ChangeAlpha_KeepsTheColourChannels) {
  Fixture f;
  auto& w = Wrapper<UI_CImageSubframe>(f.world, f.menu, "Background");
  auto& image = w.gameObject().AddComponent<ui::Image>();
  image.Color = {0.1f, 0.5f, 0.9f, 0.7f};
  // Going to 0 and back to 1 must not lose the colour, so alpha is replaced rather than multiplied
  // into the channels.
  w.ChangeAlpha(0.0f);
  EXPECT_EQ(image.Color, glm::vec4(0.1f, 0.5f, 0.9f, 0.0f));
  w.ChangeAlpha(1.0f);
  EXPECT_EQ(image.Color, glm::vec4(0.1f, 0.5f, 0.9f, 1.0f));
}

TEST(ComponentSubframes, ChangeText_ShowsTheTextualFormOfTheValue) {
  Fixture f;
  auto& w = Wrapper<UI_CTMProGUISubframe>(f.world, f.menu, "PlayerScoreText");
  auto& text = w.gameObject().AddComponent<ui::Text>();
  // The second argument has no effect on the text shown.
  w.ChangeText(25, "unused");
  EXPECT_EQ(text.text(), "25");
  w.ChangeText("Level complete!");
  EXPECT_EQ(text.text(), "Level complete!");
  w.ChangeText(std::string("next level"));
  EXPECT_EQ(text.text(), "next level");
  // The float appears in its short form, 25.5, where std::to_string would give 25.500000.
  w.ChangeText(25.5f);
  EXPECT_EQ(text.text(), "25.5");
  w.ChangeText(Enum_MenuTypes::Menu_Paused);
  EXPECT_EQ(text.text(), "Menu_Paused");
}

TEST(ComponentSubframes, ToggleLabel_IsTheTextOnChildOne_StateUntouched) {
  Fixture f;
  auto& w = Wrapper<UI_CToggleSubframe>(f.world, f.menu, "Sound");
  auto& toggle = w.gameObject().AddComponent<ui::Toggle>();
  // Starting switched on makes the SetIsOn(false) at the end a real change, which the listener
  // must hear.
  toggle.SetIsOnWithoutNotify(true);
  // This becomes child 0, whose text must stay empty; the label is child 1, counted from zero.
  auto& first = f.world.CreateObject("Check", &w.transform());
  auto& firstText = first.AddComponent<ui::Text>();
  w.ChangeText("ignored without a second child");  // no child 1: nothing happens
  auto& label = f.world.CreateObject("Label", &w.transform());
  auto& labelText = label.AddComponent<ui::Text>();
  std::vector<bool> heard;
  // Listening starts before the label changes, so an accidental notification from ChangeText would
  // be caught.
  w.AddFunction([&](bool on) { heard.push_back(on); });
  w.ChangeText("Sound on");
  EXPECT_EQ(labelText.text(), "Sound on");
  EXPECT_EQ(firstText.text(), "");
  EXPECT_TRUE(toggle.isOn());
  EXPECT_TRUE(heard.empty());
  toggle.SetIsOn(false);
  EXPECT_EQ(heard, std::vector<bool>{false});
}

TEST(ComponentSubframes, Slider_ListenersHearValueSetsThroughTheWrapper) {
  Fixture f;
  auto& w = Wrapper<UI_CSliderSubframe>(f.world, f.menu, "Volume");
  auto& slider = w.gameObject().AddComponent<ui::Slider>();
  std::vector<float> heard;
  w.AddFunctionToSlider([&](float v) { heard.push_back(v); });
  w.ChangeSliderValue(0.25f);
  // Listeners receive the value after clamping: 7 is heard as 1, never as 7.
  w.ChangeSliderValue(7.0f);  // clamped by the slider
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_EQ(slider.value(), 1.0f);
}

TEST(ComponentSubframes, DeactivateThenActivate_ReturnsToTheSetupPlace_OrToTheOriginWithoutSetup) {
  Fixture f;
  auto& setUp = Wrapper<UI_CPanelSubframe>(f.world, f.menu, "ButtonPanel");
  auto& plain = Wrapper<UI_CPanelSubframe>(f.world, f.menu, "Other");
  setUp.transform().SetLocalPosition({0, 160, 0});
  plain.transform().SetLocalPosition({0, 300, 0});
  // Set-up records the current position as the place to return to, so it must follow
  // SetLocalPosition. The other panel skips it and later lands at the origin instead of its 300.
  setUp.SetupComponentSubframe(&f.menu).Result();
  EXPECT_EQ(setUp.ComponentParticularName, "ButtonPanel");
  EXPECT_EQ(setUp.Parent.get(), &f.menu);
  for (auto* w : {&setUp, &plain}) w->DeactivatePart();
  // Parking and returning both take effect at a tick, so positions are read after one.
  f.world.Tick(0.016f);
  EXPECT_EQ(At(setUp), glm::vec3(3000, 0, 0));
  for (auto* w : {&setUp, &plain}) w->ActivatePart();
  f.world.Tick(0.016f);
  EXPECT_EQ(At(setUp), glm::vec3(0, 160, 0));
  EXPECT_EQ(At(plain), glm::vec3(0, 0, 0));
  setUp.FlushData().Result();
  EXPECT_FALSE(setUp.Parent);
}

// Most steps here have no expectation of their own; getting through them without a crash or
// exception is the check.
TEST(ComponentSubframes, MissingWidgets_LeaveEveryOperationHarmless) {
  Fixture f;
  Wrapper<UI_CButtonTMProSubframe>(f.world, f.menu, "A").AddFunction([] {});
  Wrapper<UI_CImageSubframe>(f.world, f.menu, "B").ChangeAlpha(0.5f);
  Wrapper<UI_CTMProGUISubframe>(f.world, f.menu, "C").ChangeText(3);
  auto& s = Wrapper<UI_CSliderSubframe>(f.world, f.menu, "D");
  s.AddFunctionToSlider([](float) {});
  s.ChangeSliderValue(0.5f);
  auto& t = Wrapper<UI_CToggleSubframe>(f.world, f.menu, "E");
  t.AddFunction([](bool) {});
  t.ChangeText("x");
  auto& panel = Wrapper<UI_CPanelSubframe>(f.world, f.menu, "F");
  // The flag makes set-up add one SafeArea adapter, even though the object carries no widget.
  panel.SafeArea = true;
  panel.SetupComponentSubframe(&f.menu).Result();
  EXPECT_EQ(panel.gameObject().GetComponents<ui::SafeArea>().size(), 1u);
}
