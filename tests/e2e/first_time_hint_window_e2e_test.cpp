// The first-time hint drawn in the real game: the sliding knock-back's card stands on the
// screen above the first slider met, and its picture is kept for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/app/sdl/app_window.h"
#include "engine/platform/files.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/player/autopilot.h"
#include "game/save/data_holder.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"
#include "game/ui/gui_manager.h"
#include "game/ui/ui_object_hint.h"
#include "game_driver.h"

namespace fs = std::filesystem;
using namespace Base;

// Uses no fixture, so it makes, fills and removes its data folder itself. The order matters: the
// save is written before Boot, and the game is gone before the folder is.
TEST(FirstTimeHintWindow, TheSlidersCard_StandsOnTheScreenAboveTheSlider) {
  const fs::path data = fs::temp_directory_path() / ("beeline_hint_window_" + std::to_string(::getpid()));
  fs::remove_all(data);
  SaveObject save;  // the Orchard's first level, the tutorials won
  save.SaveName = "MainSave";
  // There is no entry for seen hints, so the slider's hint still counts as new.
  save.SaveCluster = {{"TutorialPlayed", "1"}, {"GameFinished", "0"}, {"PlayerLevel", "6"}, {"PreviewLevel", "6"}};
  ASSERT_EQ(engine::WriteFileAtomically(data / "Saves" / "MainSave.save", SaveFile::Encode(save)), std::nullopt);
  {
    e2e::GameDriver game(data, true, 540, 960);
    ASSERT_NE(game.window(), nullptr);
    game.Boot();
    // The result is dropped: the call is there to have the autopilot in the world before start is
    // pressed.
    game.world().System<Autopilot>();
    game.RunSeconds(0.5f);
    ASSERT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject()));
    UI_ObjectHint* hints = UI_ObjectHint::Find(game.world());
    ASSERT_NE(hints, nullptr);
    // Allows 1800 ticks; if no hint comes, showing() is still empty and the check below fails.
    int frame = 0;
    while (hints->showing().empty() && frame++ < 60 * 30) game.Tick();
    ASSERT_EQ(hints->showing(), "SlideBy");
    game.RunSeconds(0.5f);  // faded in, half a swing on
    EXPECT_GT(hints->alpha(), 0.99f);
    auto& ui = game.world().System<engine::ui::UISystem>();
    // Stays null unless a direct child named ObjectHints is found; its SlideBy child is the card
    // to measure.
    const engine::SceneObject* card = nullptr;
    for (engine::Transform* t : hints->transform().children())
      if (t->gameObject().name() == "ObjectHints") card = &t->Find("SlideBy")->gameObject();
    ASSERT_NE(card, nullptr);
    const auto rect = ui.ScreenRectOf(*card);
    // The rectangle is optional, so it is checked before its fields are read.
    ASSERT_TRUE(rect);
    const glm::vec2 screen = ui.screenSize();
    EXPECT_GT(rect->x, 0.0f);
    EXPECT_LT(rect->x + rect->width, screen.x);
    EXPECT_GT(rect->y, 0.0f);
    // y grows downwards, so this bounds the card's lower edge: at most 768 on a screen 960 high.
    EXPECT_LT(rect->y + rect->height, screen.y * 0.8f) << "above the bee, in the play area";
    const fs::path pictures = fs::path(::testing::TempDir()) / "beeline_hint";
    fs::create_directories(pictures);
    (void)game.window()->SaveScreenshot(pictures / "slider_hint.png");
  }
  // Runs after the inner block has closed, when the driver has been destroyed and no longer uses
  // the folder.
  fs::remove_all(data);
}
