/*
 * Feeds made-up pointer and key events to an InputSystem and checks what the static Input calls
 * report after a World tick. Events given between ticks take effect at the next tick, so a test
 * queues events, ticks, then reads. Pointer travel becomes axis values as a share of the screen
 * width, and steering keys produce the same axes and button state as a drag. The last test ticks a
 * world where no InputSystem was asked for.
 */
#include "engine/input/input_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
 protected:
  World world;
  // Taken from `world`, so it must stay declared after it: members are initialised in the order
  // they are declared.
  InputSystem& input = world.System<InputSystem>();
  void Frame() { world.Tick(1.0f / 60.0f); }
};

// The same drag, as a share of the screen width, on screens of different sizes.
float DragAxis(int width, int height, float fromShare, float toShare, int steps) {
  World world;
  InputSystem& input = world.System<InputSystem>();
  input.SetScreenSize(width, height);
  const float y = static_cast<float>(height) * 0.5f;
  input.PointerDown({fromShare * static_cast<float>(width), y});
  // The press gets a tick of its own, so each tick in the loop carries exactly one move.
  world.Tick(1.0f / 60.0f);
  float total = 0.0f;
  for (int i = 1; i <= steps; ++i) {
    // Counting from 1 makes the last share land on `toShare`. From 0.2 to 0.7 in 10 steps each
    // move is 0.05 of the width, which is 27 px on a 540 px screen.
    const float share = fromShare + (toShare - fromShare) * static_cast<float>(i) / static_cast<float>(steps);
    input.PointerMove({share * static_cast<float>(width), y});
    world.Tick(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    total += Input::GetAxis("Mouse X");
  }
  return total;
}

TEST(InputAxes, Input_SameDragOnTwoWindowSizes_GivesTheSameMouseXDelta) {
  const float small = DragAxis(540, 960, 0.2f, 0.7f, 10);
  const float large = DragAxis(1080, 1920, 0.2f, 0.7f, 10);
  // The first two screens have the same proportions, so dividing by the height would pass there
  // too. This wide one tells the two apart: 800 px is half of the width but 0.89 of the height.
  const float wide = DragAxis(1600, 900, 0.2f, 0.7f, 10);
  EXPECT_NEAR(small, 0.5f * Input::kPointerAxisPerScreenWidth, 1e-4f);
  EXPECT_NEAR(large, small, 1e-4f);
  EXPECT_NEAR(wide, small, 1e-4f);
}

TEST_F(InputTest, Input_DragUpwards_GivesPositiveMouseY) {
  // Width and height differ so that the vertical axis is seen to use the width: 100 / 500 = 0.2,
  // where the height would give 0.1.
  input.SetScreenSize(500, 1000);
  input.PointerDown({250, 600});
  Frame();
  input.PointerMove({250, 500});  // 100 px up = 0.2 of the width
  Frame();
  EXPECT_NEAR(Input::GetAxis("Mouse Y"), 0.2f * Input::kPointerAxisPerScreenWidth, 1e-5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0.0f) << "no movement this frame, no delta";
}

TEST_F(InputTest, Input_PressAndReleaseWithinOneFrame_GivesDownAndUpThatFrame) {
  input.PointerDown({10, 10});
  // No tick separates press and release, so both edges must be kept although the button ends the
  // frame up.
  input.PointerUp({10, 10});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, Input_ButtonHeldAcrossFrames_ReportsDownOnlyOnTheFirst) {
  input.PointerDown({10, 10});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  input.PointerUp();
  Frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, Input_PressAfterTheCursorMovedElsewhere_StartsWithoutAJump) {
  input.PointerMove({10, 10});
  Frame();
  // The cursor was last seen at x = 10. Counting the 390 px to the press as movement would turn
  // the first frame of a touch into a large drag.
  input.PointerDown({400, 10});
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "pressing somewhere new is not a drag";
}

TEST_F(InputTest, Input_SecondFingerWhileTheFirstIsDown_IsNotThePrimaryPointer) {
  input.PointerDown({100, 100});
  input.PointerDown({300, 300});
  Frame();
  EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 100));
}

struct KeyCase {
  KeyCode key;
  float sign;
  const char* axis;
};
// InputTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SteeringKeys : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SteeringKeys, Input_HeldSteeringKey_ActsAsADragAtTheKeyboardRate) {
  const KeyCase c = GetParam();
  input.Key(c.key, true);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "a steering key holds the primary button";
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // One frame lasts 1/60 s, so the key moves a sixtieth of its widths per second, turned into axis
  // units by the same factor as a real drag.
  const float expected = c.sign * Input::kKeyboardWidthsPerSecond * Input::kPointerAxisPerScreenWidth / 60.0f;
  EXPECT_NEAR(Input::GetAxis(c.axis), expected, 1e-5f);
  input.Key(c.key, false);
  Frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ArrowsAndLetters, SteeringKeys,
                         ::testing::Values(KeyCase{KeyCode::RightArrow, 1, "Mouse X"}, KeyCase{KeyCode::D, 1, "Mouse X"},
                                           KeyCase{KeyCode::LeftArrow, -1, "Mouse X"}, KeyCase{KeyCode::A, -1, "Mouse X"},
                                           KeyCase{KeyCode::UpArrow, 1, "Mouse Y"}, KeyCase{KeyCode::S, -1, "Mouse Y"}));

TEST_F(InputTest, Input_OppositeKeysTogether_CancelOut) {
  input.Key(KeyCode::LeftArrow, true);
  // An arrow against a letter, so the cancelling must work across both key sets. With no net
  // direction the button is not held either.
  input.Key(KeyCode::D, true);
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, Input_ReleaseAll_LetsGoOfEverythingHeld) {
  input.PointerDown({5, 5});
  // Pointer and key each hold the primary button, so it reads as up only if both are let go.
  input.Key(KeyCode::RightArrow, true);
  Frame();
  input.ReleaseAll();
  Frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKey(KeyCode::RightArrow));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, Input_PointerListener_SeesThePrimaryPointerInOrderDuringTheInputPhase) {
  std::vector<InputSystem::PointerPhase> seen;
  input.SetPointerListener([&](World&, const InputSystem::PointerEvent& e) { seen.push_back(e.phase); });
  input.PointerDown({1, 1});
  input.PointerMove({2, 2});
  input.PointerUp({2, 2});
  EXPECT_TRUE(seen.empty()) << "events wait for the frame";
  Frame();
  EXPECT_EQ(seen, (std::vector<InputSystem::PointerPhase>{InputSystem::PointerPhase::Down, InputSystem::PointerPhase::Move,
                                                          InputSystem::PointerPhase::Up}));
}

TEST(InputWithoutSystem, Input_WithoutAnInputSystem_ReadsAsIdle) {
  World world;
  world.Tick(1.0f / 60.0f);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("No Such Axis"), 0.0f);
}

}  // namespace
}  // namespace engine
