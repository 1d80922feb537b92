/*
 * Registers the panel wrapper and lets its set-up add the safe-area adapter, when flagged, before
 * the common wrapper set-up runs.
 */
#include "game/ui/panel_subframe.h"

#include "game/ui/gui_manager.h"

BEELINE_COMPONENT(UI_CPanelSubframe, "UI_CPanelSubframe");

engine::Task<> UI_CPanelSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  if (SafeArea) GUIManager::AddSafeArea(*this);
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}
