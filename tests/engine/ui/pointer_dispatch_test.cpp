/*
 * Drives buttons, sliders and toggles with pointer input and checks which widget answers. Each
 * test builds its own World and canvas, sends pointer downs, moves and ups to the UISystem, and
 * then reads counters or lists that its listeners filled. The pointer calls only queue events; a
 * world Tick or DispatchPending delivers them, so expectations about their effect come after one
 * of those. Click takes a press point and a release point, and its result is expected as soon as
 * it returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/input_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "ui_test_helpers.h"

using namespace engine;
using namespace engine::ui;
using namespace uitest;

TEST(UIPointer, PressAndReleaseOverTheSameButton_IsOneClick_ListenersInOrder) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& b = MakeButton(world, canvas, "Start", {0, 0}, {400, 200});
  std::vector<char> calls;
  b.onClick().Add([&] { calls.push_back('A'); });
  b.onClick().Add([&] { calls.push_back('B'); });
  glm::vec2 c = CenterOf(world, b.gameObject());
  Click(world, c, c + glm::vec2(150, 0));  // still inside (the button is 400 wide)
  // One vector shared by both listeners checks count and order together: a doubled click would
  // read A, B, A, B, and a reversed call order B, A.
  EXPECT_EQ(calls, (std::vector<char>{'A', 'B'}));
}

TEST(UIPointer, PressOrReleaseOutside_OrAcrossTwoButtons_IsNoClick) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& a = MakeButton(world, canvas, "A", {-300, 0}, {200, 200});
  Button& b = MakeButton(world, canvas, "B", {300, 0}, {200, 200});
  int aClicks = 0, bClicks = 0;
  a.onClick().Add([&] { ++aClicks; });
  b.onClick().Add([&] { ++bClicks; });
  glm::vec2 ca = CenterOf(world, a.gameObject()), cb = CenterOf(world, b.gameObject());
  // The buttons are 200 wide around x -300 and 300, so the stretch from -200 to 200 between them
  // is free for the empty-canvas point.
  Click(world, ca, {540, 960});  // released on empty canvas
  Click(world, {540, 960}, ca);  // pressed on empty canvas
  Click(world, ca, cb);          // pressed on one, released on the other
  EXPECT_EQ(aClicks, 0);
  EXPECT_EQ(bClicks, 0);
  // Dragging out and back in before the release still clicks.
  auto& ui = world.System<UISystem>();
  // Sent by hand rather than through Click, because the state has to be looked at between leaving
  // the button and coming back.
  ui.PointerDown(ca.x, ca.y);
  ui.PointerMove(ca.x + 500, ca.y);
  world.Tick(0.016f);
  // pressed() tells whether the held pointer is over the button now, not whether the press is
  // still the button's own. It is false out here, yet the press is not forgotten, or the release
  // below would not click.
  EXPECT_FALSE(a.pressed());
  ui.PointerMove(ca.x, ca.y);
  ui.PointerUp(ca.x, ca.y);
  world.Tick(0.016f);
  EXPECT_EQ(aClicks, 1);
}

TEST(UIPointer, OnlyTheTopmostWidgetUnderThePointerReceivesThePress) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& below = MakeButton(world, canvas, "Below", {0, 0}, {400, 400});
  Button& above = MakeButton(world, canvas, "Above", {0, 0}, {200, 200});  // a later sibling draws on top
  int belowClicks = 0, aboveClicks = 0;
  below.onClick().Add([&] { ++belowClicks; });
  above.onClick().Add([&] { ++aboveClicks; });
  glm::vec2 c = CenterOf(world, above.gameObject());
  Click(world, c, c);
  // 150 to the right is outside the upper button, which reaches 100 from the centre, but inside
  // the lower one, which reaches 200.
  Click(world, c + glm::vec2(150, 0), c + glm::vec2(150, 0));  // only the big one there
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 1);

  // A label on the button hands the press to it; a panel over the button swallows it.
  auto& label = MakeRect(world, above.gameObject(), "Label", {0, 0}, {100, 50});
  // As a raycast target the label itself becomes the topmost hit, so the click counts only if the
  // press is passed up to the button that is its parent.
  label.AddComponent<Text>().RaycastTarget = true;
  Click(world, c, c);
  EXPECT_EQ(aboveClicks, 2);
  auto& cover = MakeRect(world, canvas, "Cover", {0, 0}, {1080, 1920});
  // The cover has no button to handle a press, but its Image is a raycast target by default, and
  // that alone is enough to block what lies below.
  auto& coverImage = cover.AddComponent<Image>();
  Click(world, c, c);
  EXPECT_EQ(aboveClicks, 2);
  EXPECT_EQ(belowClicks, 1);
  coverImage.RaycastTarget = false;  // a decoration lets it through
  Click(world, c, c);
  EXPECT_EQ(aboveClicks, 3);
}

TEST(UIPointer, ParkedOffScreen_InactiveOrNotInteractable_ReceivesNothing) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& under = MakeButton(world, canvas, "Under", {0, 0}, {400, 200});
  auto& menu = MakeRect(world, canvas, "Menu", {0, 0}, {0, 0});
  menu.GetComponent<RectTransform>()->Stretch();
  Button& top = MakeButton(world, menu, "Top", {0, 0}, {400, 200});
  int underClicks = 0, topClicks = 0;
  under.onClick().Add([&] { ++underClicks; });
  top.onClick().Add([&] { ++topClicks; });
  glm::vec2 c = CenterOf(world, top.gameObject());

  // c was measured before this move, so the click aims at where Top used to be. A shift of 1500
  // against a width of 400 leaves no overlap, and Under gets the click.
  menu.transform().SetLocalPosition({1500, 0, 0});  // parked
  Click(world, c, c);
  EXPECT_EQ(topClicks, 0);
  EXPECT_EQ(underClicks, 1);

  menu.transform().SetLocalPosition({0, 0, 0});
  top.Interactable = false;  // swallows the press, clicks nothing
  Click(world, c, c);
  EXPECT_EQ(topClicks, 0);
  EXPECT_EQ(underClicks, 1);

  top.Interactable = true;
  // Unlike a button that is not interactable, an inactive one is left out of the hit test, so the
  // same click now reaches Under and its count goes from 1 to 2.
  top.gameObject().SetActive(false);
  Click(world, c, c);
  EXPECT_EQ(underClicks, 2);
  top.gameObject().SetActive(true);
  Click(world, c, c);
  EXPECT_EQ(topClicks, 1);
}

TEST(UIPointer, PointerEvents_AreDispatchedInTheInputPhase) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& b = MakeButton(world, canvas, "B", {0, 0}, {400, 200});
  int clicks = 0;
  b.onClick().Add([&] { ++clicks; });
  auto& ui = world.System<UISystem>();
  glm::vec2 c = CenterOf(world, b.gameObject());
  ui.PointerDown(c.x, c.y);
  ui.PointerUp(c.x, c.y);
  // Still zero because both events are only queued; a listener run straight from PointerUp would
  // already have counted.
  EXPECT_EQ(clicks, 0);
  world.Tick(0.016f);
  EXPECT_EQ(clicks, 1);
  ui.PointerDown(c.x, c.y);
  ui.PointerUp(c.x, c.y);
  // Empties the queue without a frame: no Tick follows, yet the second click arrives.
  ui.DispatchPending();
  EXPECT_EQ(clicks, 2);
}

TEST(UIPointer, ButtonDestroyedWhileHeld_ReleaseDoesNothing) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& b = MakeButton(world, canvas, "B", {0, 0}, {400, 200});
  int clicks = 0;
  b.onClick().Add([&] { ++clicks; });
  glm::vec2 c = CenterOf(world, b.gameObject());
  auto& ui = world.System<UISystem>();
  ui.PointerDown(c.x, c.y);
  // Delivers the press while the button still exists, so that it is really held when destroyed.
  // Without this tick, press and release would both be delivered after the button was gone.
  world.Tick(0.016f);
  world.Destroy(b.gameObject());
  world.Tick(0.016f);
  ui.PointerUp(c.x, c.y);
  world.Tick(0.016f);
  EXPECT_EQ(clicks, 0);
}

TEST(UIPointer, Slider_TakesTheValueUnderThePointer_ClampedAndNotifiedOnChange) {
  World world;
  auto& canvas = MakeCanvas(world);
  auto& o = MakeRect(world, canvas, "Volume", {0, 0}, {800, 100});
  o.AddComponent<Image>();
  auto& slider = o.AddComponent<Slider>();
  slider.MinValue = 0;
  slider.MaxValue = 10;
  std::vector<float> heard;
  slider.onValueChanged().Add([&](float v) { heard.push_back(v); });
  auto r = *world.System<UISystem>().ScreenRectOf(o);
  auto& ui = world.System<UISystem>();
  // Over a range of 0 to 10, 0.75 of the width gives 7.5, and twice the width would give 20, which
  // is clamped to 10. One Tick delivers all of it, yet each position is applied in turn. The
  // release at the same spot changes nothing and so adds no third entry.
  ui.PointerDown(r.x + r.width * 0.75f, r.center().y);
  ui.PointerMove(r.x + r.width * 2.0f, r.center().y);  // dragged past the end
  ui.PointerUp(r.x + r.width * 2.0f, r.center().y);
  world.Tick(0.016f);
  EXPECT_EQ(heard, (std::vector<float>{7.5f, 10.0f}));
  slider.SetValue(10.0f);  // unchanged: no notification
  slider.WholeNumbers = true;
  // With whole numbers on, 3.4 is rounded to 3, and -5 is clamped to the minimum of 0; listeners
  // hear the corrected value, not the one passed in.
  slider.SetValue(3.4f);
  slider.SetValue(-5.0f);
  EXPECT_EQ(heard, (std::vector<float>{7.5f, 10.0f, 3.0f, 0.0f}));
  EXPECT_EQ(slider.value(), 0.0f);
}

TEST(UIPointer, Toggle_ClickFlipsTheStateAndNotifies) {
  World world;
  auto& canvas = MakeCanvas(world);
  auto& o = MakeRect(world, canvas, "Sound", {0, 0}, {200, 200});
  o.AddComponent<Image>();
  auto& toggle = o.AddComponent<Toggle>();
  std::vector<bool> heard;
  toggle.onValueChanged().Add([&](bool on) { heard.push_back(on); });
  glm::vec2 c = CenterOf(world, o);
  Click(world, c, c);
  Click(world, c, c);
  toggle.SetIsOn(false);  // unchanged
  // A new toggle is off, so the two clicks are heard as on, then off, and setting it to off once
  // more adds nothing.
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(UIPointer, AClosedInputGroup_TakesNoPressNorClick_AtOnce_AndLetsNothingBehindIt) {
  World world;
  auto& canvas = MakeCanvas(world);
  Button& behind = MakeButton(world, canvas, "Behind", {0, 0}, {600, 600});
  auto& menu = MakeRect(world, canvas, "Menu", {0, 0}, {500, 500});
  menu.AddComponent<Image>();
  auto& group = menu.AddComponent<InputGroup>();
  Button& next = MakeButton(world, menu, "Next", {0, 0}, {200, 200});
  int behindClicks = 0, nextClicks = 0;
  behind.onClick().Add([&] { ++behindClicks; });
  // As a menu does: the click that leaves it closes it for the taps after it.
  next.onClick().Add([&] {
    ++nextClicks;
    group.Interactable = false;
  });
  const glm::vec2 c = CenterOf(world, next.gameObject());
  auto& ui = world.System<UISystem>();
  // Left in the queue so that this tap and the next are delivered together. The first one's
  // listener closes the group, and the second has to see that at once; a flag read once per frame
  // would let it through and count 2.
  ui.PointerDown(c.x, c.y);
  ui.PointerUp(c.x, c.y);
  Click(world, c, c);  // the second tap of the same frame
  EXPECT_EQ(nextClicks, 1);
  // A closed group still covers what is behind it: the tap it refuses does not fall through to the
  // larger button.
  EXPECT_EQ(behindClicks, 0);

  // A press begun while open and released after the group closed is no click either.
  group.Interactable = true;
  ui.PointerDown(c.x, c.y);
  // The press has to be delivered while the group is open; otherwise the release would be tested
  // against a press that was never taken.
  world.Tick(0.016f);
  EXPECT_TRUE(next.pressed());
  group.Interactable = false;
  ui.PointerUp(c.x, c.y);
  world.Tick(0.016f);
  EXPECT_EQ(nextClicks, 1);
  // A disabled group closes nothing.
  group.SetEnabled(false);
  Click(world, c, c);
  EXPECT_EQ(nextClicks, 2);
}
