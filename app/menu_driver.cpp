/*
 * Turns the game's state into clicks at the centre of a menu button. Step waits out a cooldown,
 * picks the main or the game-over menu by the current state, and clicks through Autopilot::Click
 * once that menu has come to rest and its button can be hit. When levels are being played it also
 * counts the finished ones.
 */
#include "app/menu_driver.h"

#include <optional>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/player/autopilot.h"
#include "game/ui/gui_manager.h"

namespace {
// Where a menu button is on screen, when its menu is in place.
std::optional<glm::vec2> ButtonCentre(engine::World& world, UI_CButtonTMProSubframe* button) {
  if (!button) return std::nullopt;
  auto& ui = world.System<engine::ui::UISystem>();
  auto rect = ui.ScreenRectOf(button->gameObject());
  if (!rect) return std::nullopt;
  glm::vec2 c = rect->center();
  glm::vec2 screen = ui.screenSize();
  // The far edges are outside: on a 540 wide screen x = 540 is refused.
  if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) return std::nullopt;
  if (ui.SelectableAt(c) == nullptr) return std::nullopt;
  return c;
}

bool MenuAtRest(engine::SceneObject* menu) {
  return menu && glm::length(menu->transform().localPosition()) < 0.5f;
}

}  // namespace

void MenuDriver::Step(engine::World& world) {
  using Base::GameStates;
  auto* gm = Base::B_GM_GameManager::instance.get();
  if (!gm || done_) return;
  // After a click the next 30 calls do nothing, which gives the menu time to react before it is
  // looked at again.
  if (cooldown_ > 0) {
    --cooldown_;
    return;
  }
  const GameStates state = gm->CurrentGameState();
  if (state == GameStates::Start && GUIManager::Main && MenuAtRest(&GUIManager::Main->gameObject())) {
    if (!playLevels_ && pressedStart_) return;
    if (auto at = ButtonCentre(world, GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))) {
      Autopilot::Click(world, *at);
      pressedStart_ = true;
      cooldown_ = 30;
    }
  } else if (state == GameStates::End && GUIManager::GameOver && MenuAtRest(&GUIManager::GameOver->gameObject())) {
    if (!playLevels_) return;
    ++finished_;
    // The last wanted level gets no click, so its game-over menu stays up.
    if (finished_ >= levels_) {
      done_ = true;
      return;
    }
    if (auto at = ButtonCentre(world, GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess))) {
      Autopilot::Click(world, *at);
      cooldown_ = 30;
    }
  }
}
