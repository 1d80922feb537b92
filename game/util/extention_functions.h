#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"

class ScriptableObjectSaveInfo;

namespace Base {

// The framework's small helper functions. The members are implemented where their
// subject lives: the save-name rules and snapshots with the save system (game/save),
// the rest here in game/util.
class ExtentionFunctions {
 public:
  // ---- Save-name rules (game/save/save_name_rules.cpp) ----
  BEELINE_NESTED_ENUM(SaveNameViabilityStatus, int, Viable, Null, Incomplete, HasDigits)
  // Missing text (nullopt) counts as "Null". Text is UTF-8.
  static SaveNameViabilityStatus IsVaibleForSave(const std::optional<std::string>& obj);
  static std::string MakeViable(const std::optional<std::string>& obj);

  // ---- Data-asset snapshots (game/save/snapshots.cpp) ----
  static void SaveScriptableObject(const ScriptableObjectSaveInfo& obj);
  static void LoadScriptableObject(const ScriptableObjectSaveInfo& obj);
  static bool SaveExists(const ScriptableObjectSaveInfo& obj);
  static void ClearScriptableObject(const ScriptableObjectSaveInfo& obj);

  // ---- Numbers, world and transforms, characters (game/util/extention_functions.cpp) ----
  // (declared below by the utilities work)
};

}  // namespace Base
