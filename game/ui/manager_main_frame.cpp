#include "game/ui/manager_main_frame.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/ui/gui_manager.h"
#include "game/util/single_instance.h"

BEELINE_COMPONENT(Base::B_UI_ManagerMainFrame, "B_UI_ManagerMainFrame");

namespace Base {

engine::Task<> B_UI_ManagerMainFrame::ManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a second main frame still finishes its strapping

  for (auto& menu : Subframes) {
    if (!menu) continue;
    engine::Task<> setup = menu->SetupFrame(this);
    // Nothing waits for a menu's set-up; a failed one leaves that menu incomplete. The
    // log says which, for whoever has it switched on.
    if (auto error = setup.TakeError()) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("menu set-up failed: ") + e.what());
      } catch (...) {
        engine::Log::Error("menu set-up failed");
      }
    }
  }
  try {
    GUIManager::SetupStaticFrame();
  } catch (...) {
    return engine::Task<>::FromException(std::current_exception());
  }
  GUIManager::ActivateAllPanels(0.0f);
  return engine::Task<>::Completed();
}

void B_UI_ManagerMainFrame::AddChilds(engine::Transform& item) {
  for (engine::Transform* child : item.children()) {
    if (auto* menu = child->gameObject().GetComponent<B_UI_MenuSubFrame>())
      Subframes.emplace_back(menu);
    if (child->childCount() > 0) AddChilds(*child);
  }
}

}  // namespace Base
