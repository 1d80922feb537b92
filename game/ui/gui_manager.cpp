/*
 * Keeps one reference to each menu type and shows or hides menus by moving them between the origin
 * and their parking places. SetupStaticFrame must run after the main frame has claimed its
 * instance, since the menus are found through it. Before that the references are empty and the
 * panel operations pass over them.
 */
#include "game/ui/gui_manager.h"

#include <stdexcept>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/ui/safe_area.h"
#include "game/ui/manager_main_frame.h"

namespace {
// Finds the first listed menu of the given type and stores its component of class M. Empty entries
// are skipped, and a later menu of the same type is ignored.
template <class M>
void Fill(engine::Ref<M>& field, Enum_MenuTypes type) {
  auto* frame = Base::B_UI_ManagerMainFrame::instance.get();
  if (!frame) throw std::runtime_error("GUIManager: there is no UI main frame");
  for (auto& menu : frame->Subframes) {
    if (!menu || menu->MenuType != type) continue;
    field = engine::Ref<M>(menu->gameObject().template GetComponent<M>());
    return;
  }
  throw std::runtime_error("GUIManager: no menu of type " + std::string(engine::EnumName(type)) +
                           " in the main frame's Subframes");
}

// Each menu in field order with its parking place.
template <class F>
void ForEachMenu(F&& f) {
  // The references have different types, so each is cast to the common base; a missing menu
  // arrives as null and the callback has to check. The player overlay must stay last, because
  // DeactivateAllPanelsWithAnim returns the tween of the last call.
  f(static_cast<Base::B_UI_MenuSubFrame*>(GUIManager::GameOver.get()), GUIManager::kGameOverPark);
  f(static_cast<Base::B_UI_MenuSubFrame*>(GUIManager::Loading.get()), GUIManager::kLoadingPark);
  f(static_cast<Base::B_UI_MenuSubFrame*>(GUIManager::Main.get()), GUIManager::kMainPark);
  f(static_cast<Base::B_UI_MenuSubFrame*>(GUIManager::Paused.get()), GUIManager::kPausedPark);
  f(static_cast<Base::B_UI_MenuSubFrame*>(GUIManager::PlayerOverlay.get()), GUIManager::kPlayerOverlayPark);
}
}  // namespace

void GUIManager::SetupStaticFrame() {
  // Cleared first, so a throw below cannot leave references from an earlier set-up. Without a
  // paused menu, for example, the first three are filled and the last two stay empty.
  FlushData();
  Fill(GameOver, Enum_MenuTypes::Menu_GameOver);
  Fill(Loading, Enum_MenuTypes::Menu_Loading);
  Fill(Main, Enum_MenuTypes::Menu_Main);
  Fill(Paused, Enum_MenuTypes::Menu_Paused);
  Fill(PlayerOverlay, Enum_MenuTypes::Menu_PlayerOverlay);
}

void GUIManager::FlushData() {
  GameOver.reset();
  Loading.reset();
  Main.reset();
  Paused.reset();
  PlayerOverlay.reset();
}

void GUIManager::AddSafeArea(Base::B_UI_MenuSubFrame& subFrame) {
  subFrame.gameObject().AddComponent<engine::ui::SafeArea>();
}

void GUIManager::AddSafeArea(UI_CPanelSubframe& subPanel) { subPanel.gameObject().AddComponent<engine::ui::SafeArea>(); }

// A new placement of a menu supersedes its moves still running; otherwise a menu still
// sliding in when another is shown would go on to the origin and stand beside it.
void GUIManager::ActivateAllPanels(float time) {
  ForEachMenu([&](Base::B_UI_MenuSubFrame* m, const glm::vec3&) {
    if (!m) return;
    m->StopMoves();
    m->EnableUI(time, true);
  });
}

void GUIManager::DeactivateAllPanels() {
  ForEachMenu([](Base::B_UI_MenuSubFrame* m, const glm::vec3& park) {
    if (!m) return;
    m->StopMoves();
    m->MoveUI(park, 0.0f, true);
  });
}

engine::Tween GUIManager::DeactivateAllPanelsWithAnim() {
  engine::Tween last;
  ForEachMenu([&](Base::B_UI_MenuSubFrame* m, const glm::vec3& park) {
    if (m) m->StopMoves();
    // Overwritten on every call, so a missing player overlay yields an empty tween even while
    // other menus are moving.
    last = m ? m->MoveUI(park, 2.0f, true) : engine::Tween();
  });
  return last;
}

// The chosen menu's parking move and its slide start together, the parking first, so it
// slides in from its parking place.
void GUIManager::ActivateOnePanel(Enum_MenuTypes menu, float time) {
  // Has to come before EnableUI: parking stops a menu's moves and its input, so the other order
  // would kill the chosen menu's slide and leave it deaf to the pointer.
  DeactivateAllPanels();
  Base::B_UI_MenuSubFrame* chosen = nullptr;
  switch (menu) {
    case Enum_MenuTypes::Menu_Main: chosen = Main.get(); break;
    case Enum_MenuTypes::Menu_PlayerOverlay: chosen = PlayerOverlay.get(); break;
    case Enum_MenuTypes::Menu_Paused: chosen = Paused.get(); break;
    case Enum_MenuTypes::Menu_GameOver: chosen = GameOver.get(); break;
    case Enum_MenuTypes::Menu_Loading: chosen = Loading.get(); break;
  }
  if (chosen) chosen->EnableUI(time, true);
}
