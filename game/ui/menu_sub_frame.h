#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/tween/tween.h"
#include "game/ui/menu_enums.h"

class UI_TComponentsSubframe;
class UI_CButtonTMProSubframe;
class UI_CImageSubframe;
class UI_CPanelSubframe;
class UI_CSliderSubframe;
class UI_CTMProGUISubframe;
class UI_CToggleSubframe;

namespace Base {

class B_UI_ManagerMainFrame;

// A menu: a UI rectangle whose wrappers are found by name, one dictionary per kind of
// widget. A menu is shown and hidden only by moving its rectangle (local position zero is
// on screen), never by deactivating it, so every menu stays active for the whole run.
class B_UI_MenuSubFrame : public engine::Component {
 public:
  template <class T>
  using Dictionary = std::map<std::string, engine::Ref<T>, std::less<>>;

  bool SafeArea = false;
  Enum_MenuTypes MenuType = Enum_MenuTypes::Menu_Main;
  std::vector<engine::Ref<UI_TComponentsSubframe>> SubComponents;
  // Absent until the first set-up builds them; rebuilt (replaced) by each set-up.
  std::optional<Dictionary<UI_CButtonTMProSubframe>> ButtonDictionary;
  std::optional<Dictionary<UI_CImageSubframe>> ImageDictionary;
  std::optional<Dictionary<UI_CPanelSubframe>> PanelDictionary;
  engine::Ref<B_UI_ManagerMainFrame> Parent;
  std::optional<Dictionary<UI_CSliderSubframe>> SliderDictionary;
  std::optional<Dictionary<UI_CTMProGUISubframe>> TMProDictionary;
  std::optional<Dictionary<UI_CToggleSubframe>> ToggleDictionary;

  // Builds the dictionaries. A name used twice within one kind fails the set-up there:
  // the kinds built before stay, the failing one keeps what it had registered, the later
  // ones are left as they were. The failure is held in the returned task.
  virtual engine::Task<> SetupFrame(B_UI_ManagerMainFrame* Mainframe);
  virtual engine::Task<> FlushFrameData();
  virtual engine::Tween EnableUI(float Time, bool Snap);
  virtual engine::Tween DisableUI(float Time, bool Snap);

  // Slides the rectangle to `Position` over `Time` seconds with the default ease, from
  // wherever it is when the tween starts.
  engine::Tween MoveUI(const glm::vec3& Position, float Time, bool Snap);
  engine::Task<> MoveUIRect(const glm::vec3& Position);
  // Stops the moves started by MoveUI that are still running, where they are.
  void StopMoves();
  // Whether its widgets take the pointer: from the moment it is sent to the origin until
  // it is sent anywhere else.
  bool TakesInput() const;

  // Lookups by name; a miss writes "The <name> Component Cound't be found" to the log as
  // an error and yields nothing.
  UI_CTMProGUISubframe* GetText(std::string_view frameEnum) const;
  UI_CSliderSubframe* GetSlider(std::string_view frameEnum) const;
  UI_CButtonTMProSubframe* GetButton(std::string_view frameEnum) const;
  UI_CImageSubframe* GetImage(std::string_view frameEnum) const;
  UI_CPanelSubframe* GetPanel(std::string_view frameEnum) const;
  UI_CToggleSubframe* GetToggle(std::string_view frameEnum) const;
  template <engine::NamedEnum E>
  UI_CTMProGUISubframe* GetText(E e) const { return GetText(engine::EnumName(e)); }
  template <engine::NamedEnum E>
  UI_CSliderSubframe* GetSlider(E e) const { return GetSlider(engine::EnumName(e)); }
  template <engine::NamedEnum E>
  UI_CButtonTMProSubframe* GetButton(E e) const { return GetButton(engine::EnumName(e)); }
  template <engine::NamedEnum E>
  UI_CImageSubframe* GetImage(E e) const { return GetImage(engine::EnumName(e)); }
  template <engine::NamedEnum E>
  UI_CPanelSubframe* GetPanel(E e) const { return GetPanel(engine::EnumName(e)); }
  template <engine::NamedEnum E>
  UI_CToggleSubframe* GetToggle(E e) const { return GetToggle(engine::EnumName(e)); }

  static void LogMissing(std::string_view key);

 protected:
  B_UI_MenuSubFrame() = default;

  template <class T>
  static void MenuFields(engine::FieldList<T>& f) {
    f.Add("SafeArea", &T::SafeArea).Add("MenuType", &T::MenuType).Add("SubComponents", &T::SubComponents);
  }

 private:
  void SetupDictionaries();
  void TakeInput(const glm::vec3& Position);
  std::vector<engine::Tween> moves_;
  template <class W>
  void BuildDictionary(std::optional<Dictionary<W>>& dictionary, const char* kind);
};

}  // namespace Base
