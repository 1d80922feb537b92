/*
 * Draws small canvases into a 240 by 400 offscreen surface and judges them by the pixels read
 * back. Every test builds its objects, draws a frame, then asks the UI system for an object's
 * screen rectangle and samples pixels relative to it, so the picture is compared with the layout
 * the engine itself reports. Mouse events go through the InputSystem and draw a frame of their
 * own, so their effect can be checked straight after.
 */
#include "engine/render/render_system.h"

#include <SDL2/SDL.h>

#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "render_fixture.h"

namespace engine::testing {
namespace {

class UiPassTest : public RenderTest {
 protected:
  // Replaces the fixture's own SetUp, so just one surface is opened. The canvas comes after Open
  // because Open destroys the previous world and the objects in it.
  void SetUp() override {
    Open(240, 400);
    canvas = &world->CreateObject("Canvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
  }
  // Without a parent the object goes under the canvas. Sizes are in the canvas's units, not
  // pixels: a width of 1000 still leaves a margin on a surface 240 pixels wide.
  SceneObject& Rect(std::string name, glm::vec2 at, glm::vec2 sizeRef, SceneObject* parent = nullptr) {
    SceneObject& o = world->CreateObject(std::move(name), &(parent ? parent : canvas)->transform());
    o.AddComponent<ui::RectTransform>().SizeDelta = sizeRef;
    o.transform().SetLocalPosition({at.x, at.y, 0});
    return o;
  }
  ui::ScreenRect ScreenRectOf(SceneObject& o) { return *world->System<ui::UISystem>().ScreenRectOf(o); }
  // A press or release of the mouse's left button at whole pixels, as a window reports it.
  void Mouse(Uint32 type, glm::vec2 at) {
    // Drops fractions as the casts for Pixel do: 120.7 becomes 120, so a click lands on the pixel
    // a test would read.
    const glm::vec2 p(static_cast<float>(static_cast<int>(at.x)), static_cast<float>(static_cast<int>(at.y)));
    auto& input = world->System<InputSystem>();
    if (type == SDL_MOUSEBUTTONDOWN) input.PointerDown(p);
    else input.PointerUp(p);
    Draw();
  }
  SceneObject* canvas = nullptr;
};

bool IsRed(glm::u8vec4 p) { return p.r > 200 && p.g < 60 && p.b < 60; }

TEST_F(UiPassTest, Button_IsDrawnWhereItsRectangleIs_AndReceivesTheClickThere) {
  // A positive y moves the rectangle up, while screen y grows downwards, so r.y + r.height is its
  // lower edge.
  SceneObject& o = Rect("Start", {0, 400}, {600, 300});
  o.AddComponent<ui::Image>().Color = {1, 0, 0, 1};
  auto& button = o.AddComponent<ui::Button>();
  int clicks = 0;
  button.onClick().Add([&] { ++clicks; });
  Draw();
  const ui::ScreenRect r = ScreenRectOf(o);
  ASSERT_GT(r.width, 20);
  EXPECT_TRUE(IsRed(Pixel(static_cast<int>(r.center().x), static_cast<int>(r.center().y)))) << Describe(Centre());
  // Two pixels in and three out keep the samples clear of a fractional edge: an edge at 20.6 gives
  // columns 22 and 17.
  EXPECT_TRUE(IsRed(Pixel(static_cast<int>(r.x + 2), static_cast<int>(r.center().y)))) << "inside its left edge";
  EXPECT_FALSE(IsRed(Pixel(static_cast<int>(r.x - 3), static_cast<int>(r.center().y)))) << "outside its left edge";
  EXPECT_FALSE(IsRed(Pixel(static_cast<int>(r.center().x), static_cast<int>(r.y + r.height + 3)))) << "below it";
  EXPECT_FALSE(IsRed(Centre())) << "the screen centre is below the button";

  Mouse(SDL_MOUSEBUTTONDOWN, {r.center().x, r.y + r.height + 10});  // just below: not on the button
  Mouse(SDL_MOUSEBUTTONUP, {r.center().x, r.y + r.height + 10});
  EXPECT_EQ(clicks, 0);
  Mouse(SDL_MOUSEBUTTONDOWN, r.center());
  Mouse(SDL_MOUSEBUTTONUP, r.center());
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiPassTest, Button_WhilePressed_LooksDarkerAndSmaller) {
  SceneObject& o = Rect("Start", {0, 0}, {800, 400});
  o.AddComponent<ui::Image>().Color = {1, 1, 1, 1};
  o.AddComponent<ui::Button>();
  Draw();
  const ui::ScreenRect r = ScreenRectOf(o);
  const glm::ivec2 nearEdge(static_cast<int>(r.x + 1), static_cast<int>(r.center().y));
  // Both idle samples are taken before the press, since Mouse draws a new frame over them.
  auto idle = Centre();
  auto idleEdge = Pixel(nearEdge.x, nearEdge.y);
  Mouse(SDL_MOUSEBUTTONDOWN, r.center());
  auto pressed = Centre();
  // The channels are bytes promoted to int, so the subtraction cannot wrap; an idle 255 needs a
  // pressed value below 235.
  EXPECT_LT(pressed.r, idle.r - 20) << Describe(idle) << " -> " << Describe(pressed);
  EXPECT_NE(Pixel(nearEdge.x, nearEdge.y), idleEdge) << "shrunk away from its edge";
  Mouse(SDL_MOUSEBUTTONUP, r.center());
  EXPECT_EQ(Centre(), idle);
}

TEST_F(UiPassTest, Text_IsDrawnInsideItsRectangleInItsColour) {
  SceneObject& panel = Rect("Panel", {0, 0}, {1000, 400});
  panel.AddComponent<ui::Image>().Color = {0.1f, 0.1f, 0.1f, 1};
  SceneObject& label = Rect("Label", {0, 0}, {1000, 400}, &panel);
  auto& text = label.AddComponent<ui::Text>();
  text.Content = "START";
  text.FontSize = 200;
  text.Color = {1, 0.8f, 0, 1};
  Draw();
  const ui::ScreenRect r = ScreenRectOf(label);
  int lit = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y += 2)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); x += 2) {
      auto p = Pixel(x, y);
      // The dark grey panel fails on red, so only glyph pixels count; those blended with the panel
      // at a glyph's edge may fall short.
      if (p.r > 200 && p.g > 150 && p.b < 80) ++lit;
    }
  EXPECT_GT(lit, 20) << "glyph pixels in the text colour";
  auto outside = Pixel(static_cast<int>(r.x + r.width + 4), static_cast<int>(r.center().y));
  EXPECT_FALSE(outside.r > 200 && outside.b < 80) << Describe(outside);
}

}  // namespace
}  // namespace engine::testing
