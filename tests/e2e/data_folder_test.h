#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/levels/level_manager.h"
#include "game/ui/gui_manager.h"
#include "game/ui/menu_enums.h"
#include "game_driver.h"

namespace e2e {

// A test of the whole game in a data folder of its own: empty when the test starts,
// gone after it, and named by the process, the suite and the test, so that tests run
// side by side never share one.
class DataFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path data;

  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    data = std::filesystem::temp_directory_path() / ("beeline_e2e_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(data);
  }
  void TearDown() override { std::filesystem::remove_all(data); }

  // The level in place, by name.
  static std::string CurrentLevel() {
    auto* lm = Base::B_LC_LevelManager::instance.get();
    return lm && lm->CurrentLevel ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "(none)";
  }
  // Lets the main menu slide in and presses its start button.
  static void PressStart(GameDriver& game) {
    game.RunSeconds(0.5f);
    ASSERT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject()));
  }
};

}  // namespace e2e
