#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/save/save_system_editor.h"
#include "game/save/text_form.h"

namespace Base {

// Typed access to one entry of one save, both named by enumeration members
// (SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel)); only
// the members' names are keys. Values are stored as text and parsed on the way out.
// A write lives in the save's index until the registry next saves.
//
// Every call goes through the registry handed in with UseRegistry (the game manager
// hands in the one it owns) and throws std::logic_error when there is none. A save that is not registered reads as
// nothing (and is logged); GetDataInt and GetDataFloat give 0, and log it, for an
// entry that is missing or does not hold a number, because their callers expect one.
class SaveSystem {
 public:
  template <class S, class E>
  [[nodiscard]] static std::optional<std::string> GetDataObject(const S& saveName, const E& saveEnum) {
    return GetDataString(saveName, saveEnum);
  }
  template <class S, class E>
  [[nodiscard]] static std::optional<std::string> GetDataString(const S& saveName, const E& saveEnum) {
    return GetDataStringByName(TextForm(saveName), TextForm(saveEnum));
  }
  template <class S, class E>
  static std::int32_t GetDataInt(const S& saveName, const E& saveEnum) {
    return GetDataIntByName(TextForm(saveName), TextForm(saveEnum));
  }
  template <class S, class E>
  static float GetDataFloat(const S& saveName, const E& saveEnum) {
    return GetDataFloatByName(TextForm(saveName), TextForm(saveEnum));
  }
  template <class S, class E, class V>
  static void SetData(const S& saveName, const E& saveEnum, const V& DataToSave) {
    SetDataByName(TextForm(saveName), TextForm(saveEnum), TextForm(DataToSave));
  }

  // The registry in use. Its owner hands it in and takes it back before it goes away;
  // ReleaseRegistry lets go only of the registry it is given, so a second owner leaving
  // does not take the first one's away.
  static void UseRegistry(SaveSystemEditor* registry);
  static void ReleaseRegistry(const SaveSystemEditor* registry);
  static SaveSystemEditor& Registry();
  static bool HasRegistry();

  // Nothing for an entry that is missing or holds the empty text.
  [[nodiscard]] static std::optional<std::string> GetDataStringByName(std::string_view saveName, std::string_view entry);
  static std::int32_t GetDataIntByName(std::string_view saveName, std::string_view entry);
  static float GetDataFloatByName(std::string_view saveName, std::string_view entry);
  static void SetDataByName(std::string_view saveName, std::string_view entry, std::string value);

  // The number parsers, as the game reads stored text: surrounding white space and a
  // leading sign are allowed, nothing else.
  static std::optional<std::int32_t> ParseInt(std::string_view text);
  static std::optional<float> ParseFloat(std::string_view text);
};

}  // namespace Base
