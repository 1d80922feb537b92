// A UI button: a canvas, a rectangle with an image, a button on it, and a listener. The
// pointer arrives in screen pixels (origin top-left); press and release on the same
// button is a click.
#include <cstdio>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "examples/check.h"

int main() {
  engine::World world;
  auto& ui = world.System<engine::ui::UISystem>();
  ui.SetScreenSize(540, 960);  // a phone held upright

  // The canvas lays out in reference pixels (1080 x 1920) scaled to the screen.
  auto& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<engine::ui::RectTransform>();
  canvas.AddComponent<engine::ui::Canvas>();

  // A 400 x 200 button in the middle of the canvas.
  auto& start = world.CreateObject("Start", &canvas.transform());
  start.AddComponent<engine::ui::RectTransform>().SizeDelta = {400, 200};
  start.AddComponent<engine::ui::Image>();
  auto& button = start.AddComponent<engine::ui::Button>();

  int clicks = 0;
  button.onClick().Add([&] { std::printf("start pressed (%d)\n", ++clicks); });
  world.Tick(1.0f / 60.0f);  // lays the canvas out

  const auto rect = ui.ScreenRectOf(start);
  Check(rect.has_value(), "the button has a place on the screen");
  std::printf("button at (%.0f, %.0f), %.0f x %.0f screen pixels\n", rect->x, rect->y, rect->width, rect->height);

  auto tap = [&](glm::vec2 down, glm::vec2 up) {
    ui.PointerDown(down.x, down.y);
    ui.PointerUp(up.x, up.y);
    world.Tick(1.0f / 60.0f);
  };
  const glm::vec2 middle = rect->center();
  tap(middle, middle);
  Check(clicks == 1, "a tap on the button is a click");
  tap({10, 10}, {10, 10});
  Check(clicks == 1, "a tap beside it is not");
  tap(middle, {10, 10});
  Check(clicks == 1, "nor is pressing on it and letting go elsewhere");

  button.Interactable = false;
  tap(middle, middle);
  Check(clicks == 1, "a button that is not interactable hears nothing");
  return 0;
}
