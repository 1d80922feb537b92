#pragma once
#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/enum_names.h"
#include "engine/ui/text.h"
#include "game/ui/components_subframe.h"

namespace ui_text {
// The textual form of a value: texts as they are, whole numbers in decimal, other numbers
// in their shortest exact decimal form (25.5, not 25.500000), truth values as True/False,
// named enumeration members by name.
template <class T>
std::string ToText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_arithmetic_v<T>) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
  } else if constexpr (engine::NamedEnum<T>) {
    return std::string(engine::EnumName(value));
  } else {
    return std::string(std::string_view(value));
  }
}
}  // namespace ui_text

// The wrapper of a text.
class UI_CTMProGUISubframe : public UI_TComponentsSubframe {
 public:
  engine::Ref<engine::ui::Text> TextComponent;  // from the scene, else the text on this object

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;
  // Shows the textual form of `newText`; `stringParameter` is not used.
  template <class T>
  void ChangeText(const T& newText, std::string_view stringParameter = {}) {
    (void)stringParameter;
    SetContent(ui_text::ToText(newText));
  }

  static void Fields(engine::FieldList<UI_CTMProGUISubframe>& f) {
    BaseFields(f);
    f.Add("TextComponent", &UI_CTMProGUISubframe::TextComponent);
  }

 protected:
  void Awake() override;

 private:
  void SetContent(std::string text);
};
