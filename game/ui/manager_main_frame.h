#pragma once
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "game/core/manager_base.h"
#include "game/ui/menu_sub_frame.h"

namespace Base {

// The UI manager: holds every menu in set-up order, sets them up and fills the GUI
// facade when strapped. Its flush is the base one (nothing), so `instance` outlives it.
class B_UI_ManagerMainFrame : public B_M_ManagerBase {
 public:
  static inline engine::Ref<B_UI_ManagerMainFrame> instance;

  bool Admin = false;  // an authoring flag; nothing reads it at run time
  std::vector<engine::Ref<B_UI_MenuSubFrame>> Subframes;

  // Sets up every menu (a menu whose set-up fails is skipped, with a log message), then
  // the facade, then shows all menus at the origin. Fails, without showing anything,
  // when a menu type has no menu.
  engine::Task<> ManagerStrapping() override;

  // An authoring helper: appends the menus found below `item`, depth first, to Subframes.
  void AddChilds(engine::Transform& item);

  static void Fields(engine::FieldList<B_UI_ManagerMainFrame>& f) {
    f.Add("Admin", &B_UI_ManagerMainFrame::Admin).Add("Subframes", &B_UI_ManagerMainFrame::Subframes);
  }
};

}  // namespace Base
