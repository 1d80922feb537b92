#pragma once
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/serial/data_asset.h"

// Where a snapshot of a data asset lives: "<data folder>/<foldername>/<filename>.scs".
// Missing text counts as empty; with no folder name the file lies directly in the data
// folder (after a doubled separator), with no file name it is named ".scs".
class ScriptableObjectSaveInfo {
 public:
  engine::Ref<engine::DataAsset> obj;
  std::string foldername;
  std::string filename;

  ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> obj, const std::optional<std::string>& foldername,
                           const std::optional<std::string>& filename);
  explicit ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> scriptableObject);
  ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> scriptableObject, const std::optional<std::string>& filename);

  // Replaces only what is given: an asset that still exists, non-empty names.
  void ModifyInfo(engine::Ref<engine::DataAsset> obj, const std::optional<std::string>& foldername,
                  const std::optional<std::string>& filename);

  std::string FolderPath() const;  // "<data folder>/<foldername>"
  std::string FilePath() const;    // FolderPath() + "/" + filename + ".scs"
};
