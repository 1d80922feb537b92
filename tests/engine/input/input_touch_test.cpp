#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {

// Touches by finger id and presses of the primary pointer, straight into the input system
// on a 540-pixel-wide screen.
class TouchTest : public ::testing::Test {
 protected:
  using PointerPhase = InputSystem::PointerPhase;
  World world;
  InputSystem& input = world.System<InputSystem>();
  void SetUp() override { input.SetScreenSize(540, 960); }
  void Frame() { world.Tick(1.0f / 60.0f); }
  static float Widths(float pixels) { return pixels / 540.0f * Input::kPointerAxisPerScreenWidth; }
};

TEST_F(TouchTest, TheFirstFingerDown_IsThePointer_AnotherNeitherSteersNorEndsItsDrag) {
  input.TouchDown(7, {100, 500});
  Frame();
  ASSERT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(input.touchSupported());

  input.TouchDown(9, {400, 300});
  input.TouchMove(9, {500, 300});
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "a second finger pressed again";
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "the second finger steered";
  EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 500));

  input.TouchMove(7, {154, 500});
  Frame();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), Widths(54), 1e-5f) << "the first finger steers";

  input.TouchUp(9, {500, 300});
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the second finger ended the first one's drag";
  EXPECT_FALSE(Input::GetMouseButtonUp(0));

  input.TouchMove(9, {10, 10});  // a finger that lifted, or was never the pointer
  Frame();
  EXPECT_EQ(Input::mousePosition(), glm::vec2(154, 500));

  input.TouchUp(7, {160, 500});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(TouchTest, OnceThePointersFingerLifts_TheNextFingerDown_IsThePointer) {
  struct Case {
    const char* what;
    std::int64_t next;
  };
  for (Case c : {Case{"another finger", 11}, Case{"the same id again", 7}}) {
    SCOPED_TRACE(c.what);
    input.TouchDown(7, {100, 500});
    Frame();
    input.TouchUp(7, {100, 500});
    Frame();
    input.TouchDown(c.next, {300, 200});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(300, 200));
    input.TouchMove(c.next, {327, 200});
    Frame();
    EXPECT_NEAR(Input::GetAxis("Mouse X"), Widths(27), 1e-5f);
    input.TouchUp(c.next, {327, 200});
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(0));
  }
}

// A finger that lifts and another that lands between two frames: the frame sees the
// release and the new press, and the new finger holds the pointer afterwards.
TEST_F(TouchTest, OneFingerLiftsAndAnotherLands_WithinOneFrame) {
  input.TouchDown(1, {100, 500});
  Frame();
  input.TouchUp(1, {100, 500});
  input.TouchDown(2, {400, 500});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(400, 500));
  input.TouchUp(1, {0, 0});  // the old finger again: not the pointer any more
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
}

// Focus lost while a finger was down: its lift will never arrive, so it is forgotten and
// the next finger down is the pointer; the forgotten finger's late events change nothing.
TEST_F(TouchTest, ReleaseAll_ForgetsThePointersFinger) {
  input.TouchDown(3, {100, 500});
  Frame();
  input.ReleaseAll();
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  input.TouchMove(3, {300, 500});
  Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  input.TouchDown(4, {200, 200});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(200, 200));
  input.TouchUp(3, {300, 500});
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "the forgotten finger's lift ended the new drag";
}

// A release whose press never came (the button went down outside the window, the finger
// landed before the game had focus) is nothing: no release, no drag, no jump.
TEST_F(TouchTest, AReleaseWithoutAPress_IsNothing) {
  std::vector<PointerPhase> seen;
  input.SetPointerListener([&](World&, const InputSystem::PointerEvent& e) { seen.push_back(e.phase); });
  input.PointerMove({100, 500});
  Frame();
  input.PointerUp({300, 500});
  input.TouchUp(5, {400, 500});
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(seen, std::vector<PointerPhase>{PointerPhase::Move}) << "the menus heard a release";
}

}  // namespace
}  // namespace engine
