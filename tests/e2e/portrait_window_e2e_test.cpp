// The real main scene drawn in a window of other shapes than the phone's: the game stays
// portrait, centred, with a backdrop beside it, and the menus parked to the sides stay out
// of sight and out of reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/app/sdl/app_window.h"
#include "engine/ui/ui_system.h"
#include "game/ui/gui_manager.h"
#include "game_driver.h"

namespace fs = std::filesystem;

namespace {

struct WindowShape : ::testing::TestWithParam<glm::ivec2> {};

glm::u8vec4 At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST_P(WindowShape, MainMenu_StandsCentredInAPortraitView_AndNoParkedMenuShows) {
  const glm::ivec2 size = GetParam();
  const fs::path data = fs::temp_directory_path() / ("beeline_e2e_shape_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(size.x) + "x" + std::to_string(size.y));
  fs::remove_all(data);
  e2e::GameDriver game(data);
  game.Boot();
  engine::WindowOptions o;
  o.width = size.x;
  o.height = size.y;
  o.headless = true;
  auto opened = engine::AppWindow::Create(o);
  ASSERT_TRUE(opened) << opened.error();
  auto window = std::move(*opened);
  window->Attach(game.world());
  game.RunSeconds(0.5f);  // the main menu slides in

  auto& ui = game.world().System<engine::ui::UISystem>();
  const engine::ui::ScreenRect view = ui.view();
  const glm::ivec2 drawn = window->drawableSize();
  EXPECT_LE(view.width, view.height * engine::ui::kWidestPortraitAspect + 1.0f);
  EXPECT_NEAR(view.x + view.width / 2, drawn.x / 2.0f, 1.0f) << "the view is centred";

  auto start = ui.ScreenRectOf(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject());
  ASSERT_TRUE(start);
  EXPECT_NEAR(start->center().x, drawn.x / 2.0f, 2.0f) << "the start button is centred";

  const auto pixels = window->ReadPixels();
  const glm::u8vec4 button = At(pixels, drawn.x, static_cast<int>(start->center().x), static_cast<int>(start->center().y));
  EXPECT_GT(button.r, 200) << "the start button's yellow";
  EXPECT_GT(button.g, 150);
  EXPECT_LT(button.b, 120);

  // Beside the view every pixel is the one backdrop colour: no scene, no parked panel.
  int sidePixels = 0, offBackdrop = 0;
  const glm::u8vec4 backdrop = At(pixels, drawn.x, 0, drawn.y / 2);
  for (int y = 0; y < drawn.y; y += 3)
    for (int x = 0; x < drawn.x; x += 3) {
      if (x >= view.x && x < view.x + view.width) continue;
      ++sidePixels;
      if (At(pixels, drawn.x, x, y) != backdrop) ++offBackdrop;
    }
  EXPECT_EQ(offBackdrop, 0) << "of " << sidePixels << " side pixels";
  if (view.width < drawn.x) EXPECT_GT(sidePixels, 0);

  // The parked menus lie wholly outside the view, and a press where they lie reaches nothing.
  for (engine::SceneObject* parked : {&GUIManager::GameOver->gameObject(), &GUIManager::Paused->gameObject(),
                                      &GUIManager::PlayerOverlay->gameObject()}) {
    auto r = ui.ScreenRectOf(*parked);
    ASSERT_TRUE(r) << parked->name();
    EXPECT_TRUE(r->x >= view.x + view.width || r->x + r->width <= view.x) << parked->name() << " at " << r->x;
    const glm::vec2 c(std::clamp(r->center().x, 0.0f, drawn.x - 1.0f), std::clamp(r->center().y, 0.0f, drawn.y - 1.0f));
    EXPECT_EQ(ui.SelectableAt(c), nullptr) << parked->name();
  }
  game.Quit();
  window.reset();
  fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShape, ::testing::Values(glm::ivec2(960, 540), glm::ivec2(540, 1170)),
                         [](const auto& info) { return std::to_string(info.param.x) + "x" + std::to_string(info.param.y); });

}  // namespace
