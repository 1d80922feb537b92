/*
 * Gives a menu its widget lookup by name and its moves on and off the screen. SetupFrame sorts the
 * listed wrappers into one dictionary per kind, and the getters read from these. Moves go through
 * MoveUI, which also switches the menu's input and remembers the tween so that StopMoves can end
 * it.
 */
#include "game/ui/menu_sub_frame.h"

#include <stdexcept>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/input_group.h"
#include "game/ui/button_subframe.h"
#include "game/ui/gui_manager.h"
#include "game/ui/image_subframe.h"
#include "game/ui/manager_main_frame.h"
#include "game/ui/panel_subframe.h"
#include "game/ui/slider_subframe.h"
#include "game/ui/text_subframe.h"
#include "game/ui/toggle_subframe.h"

namespace Base {

namespace {
// A dictionary not built yet, an unknown name and a reference that has gone empty all end the same
// way: a log entry and null, so callers must check the result.
template <class W>
W* Find(const std::optional<B_UI_MenuSubFrame::Dictionary<W>>& dictionary, std::string_view key) {
  if (dictionary) {
    auto it = dictionary->find(key);
    if (it != dictionary->end())
      if (W* w = it->second.get()) return w;
  }
  B_UI_MenuSubFrame::LogMissing(key);
  return nullptr;
}
}  // namespace

void B_UI_MenuSubFrame::LogMissing(std::string_view key) {
  engine::Log::Error("The " + std::string(key) + " Component Cound't be found");
}

// Exceptions are turned into a failed task, so the main frame can log one menu's failure and carry
// on with the next.
engine::Task<> B_UI_MenuSubFrame::SetupFrame(B_UI_ManagerMainFrame* Mainframe) {
  try {
    Parent = engine::Ref<B_UI_ManagerMainFrame>(Mainframe);
    if (SafeArea) GUIManager::AddSafeArea(*this);
    SetupDictionaries();
  } catch (...) {
    return engine::Task<>::FromException(std::current_exception());
  }
  return engine::Task<>::Completed();
}

// A duplicate name throws and ends the sequence: if two sliders clash, the text dictionary is
// complete, while buttons and the kinds after them are not built in this run.
void B_UI_MenuSubFrame::SetupDictionaries() {
  BuildDictionary(TMProDictionary, "text");
  BuildDictionary(SliderDictionary, "slider");
  BuildDictionary(ButtonDictionary, "button");
  BuildDictionary(ImageDictionary, "image");
  BuildDictionary(PanelDictionary, "panel");
  BuildDictionary(ToggleDictionary, "toggle");
}

// A listed wrapper counts for a kind when its scene object carries a wrapper of that
// kind; the first such wrapper on the object is registered under its own EnumName.
template <class W>
void B_UI_MenuSubFrame::BuildDictionary(std::optional<Dictionary<W>>& dictionary, const char* kind) {
  // Starts from an empty dictionary, so running set-up again does not clash with names from the
  // run before.
  dictionary.emplace();
  for (const auto& listed : SubComponents) {
    UI_TComponentsSubframe* entry = listed.get();
    if (!entry) continue;
    W* wrapper = entry->gameObject().template GetComponent<W>();
    if (!wrapper) continue;
    // The name must be unique within its kind only; a text and a button may share one. Listing the
    // same object twice counts as a duplicate too.
    if (!dictionary->emplace(wrapper->EnumName, engine::Ref<W>(wrapper)).second)
      throw std::runtime_error("menu \"" + gameObject().name() + "\": two " + kind + " wrappers are named \"" +
                               wrapper->EnumName + "\"");
  }
}

engine::Task<> B_UI_MenuSubFrame::FlushFrameData() {
  Parent.reset();
  // The dictionaries are not cleared here, so lookups by name do not depend on this list once
  // set-up is done.
  SubComponents = {};
  return engine::Task<>::Completed();
}

engine::Tween B_UI_MenuSubFrame::EnableUI(float Time, bool Snap) { return MoveUI({0.0f, 0.0f, 0.0f}, Time, Snap); }

engine::Tween B_UI_MenuSubFrame::DisableUI(float Time, bool Snap) {
  return MoveUI({5000.0f, 5000.0f, 5000.0f}, Time, Snap);
}

// Only the origin is on screen. A menu sent anywhere else stops taking the pointer at
// once, not when its slide has carried it off: a second tap queued in the same frame (or
// during the slide) must not press a button of a menu that is already leaving.
void B_UI_MenuSubFrame::TakeInput(const glm::vec3& Position) {
  auto* group = GetComponent<engine::ui::InputGroup>();
  if (!group) group = &gameObject().AddComponent<engine::ui::InputGroup>();
  // An exact comparison is enough, because EnableUI passes literal zeros. The target counts, not
  // the present place, so a menu sliding in takes input from the start.
  group->Interactable = Position == glm::vec3(0.0f);
}

bool B_UI_MenuSubFrame::TakesInput() const {
  auto* group = GetComponent<engine::ui::InputGroup>();
  // The group is added on the first move; a menu without one has not been switched off.
  return !group || group->Interactable;
}

engine::Tween B_UI_MenuSubFrame::MoveUI(const glm::vec3& Position, float Time, bool Snap) {
  TakeInput(Position);
  // Finished tweens are dropped here, so the list does not grow with every move. Those still
  // running are kept, not stopped; a caller that wants the new move to replace them calls
  // StopMoves first.
  std::erase_if(moves_, [](const engine::Tween& t) { return !t.IsActive(); });
  engine::Tween move = engine::Tweens::LocalMove(transform(), Position, Time, Snap);
  moves_.push_back(move);
  return move;
}

void B_UI_MenuSubFrame::StopMoves() {
  for (const engine::Tween& t : moves_) t.Kill();
  moves_.clear();
}

engine::Task<> B_UI_MenuSubFrame::MoveUIRect(const glm::vec3& Position) {
  TakeInput(Position);
  // Places the menu at once, without a tween, so there is nothing to add to moves_.
  transform().SetLocalPosition(Position);
  return engine::Task<>::Completed();
}

UI_CTMProGUISubframe* B_UI_MenuSubFrame::GetText(std::string_view key) const { return Find(TMProDictionary, key); }
UI_CSliderSubframe* B_UI_MenuSubFrame::GetSlider(std::string_view key) const { return Find(SliderDictionary, key); }
UI_CButtonTMProSubframe* B_UI_MenuSubFrame::GetButton(std::string_view key) const { return Find(ButtonDictionary, key); }
UI_CImageSubframe* B_UI_MenuSubFrame::GetImage(std::string_view key) const { return Find(ImageDictionary, key); }
UI_CPanelSubframe* B_UI_MenuSubFrame::GetPanel(std::string_view key) const { return Find(PanelDictionary, key); }
UI_CToggleSubframe* B_UI_MenuSubFrame::GetToggle(std::string_view key) const { return Find(ToggleDictionary, key); }

}  // namespace Base
