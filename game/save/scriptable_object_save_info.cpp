/*
 * Pairs a data asset with the folder and file name of its snapshot and builds the path from them
 * at each call, so changed names count at once.
 */
#include "game/save/scriptable_object_save_info.h"

#include <utility>

#include "engine/platform/application.h"

// In each initializer the name outside the parentheses is the member and the one inside is the
// parameter.
ScriptableObjectSaveInfo::ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> obj,
                                                   const std::optional<std::string>& foldername,
                                                   const std::optional<std::string>& filename)
    : obj(std::move(obj)), foldername(foldername.value_or("")), filename(filename.value_or("")) {}

ScriptableObjectSaveInfo::ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> scriptableObject)
    : obj(std::move(scriptableObject)) {}

ScriptableObjectSaveInfo::ScriptableObjectSaveInfo(engine::Ref<engine::DataAsset> scriptableObject,
                                                   const std::optional<std::string>& filename)
    : obj(std::move(scriptableObject)), filename(filename.value_or("")) {}

void ScriptableObjectSaveInfo::ModifyInfo(engine::Ref<engine::DataAsset> obj, const std::optional<std::string>& foldername,
                                          const std::optional<std::string>& filename) {
  if (obj) this->obj = std::move(obj);
  // An empty name counts as not given: with "" and "Boss" the folder stays and only the file name
  // changes, so ModifyInfo cannot clear a name.
  if (foldername && !foldername->empty()) this->foldername = *foldername;
  if (filename && !filename->empty()) this->filename = *filename;
}

std::string ScriptableObjectSaveInfo::FolderPath() const {
  return engine::Application::PersistentDataPath().string() + "/" + foldername;
}

std::string ScriptableObjectSaveInfo::FilePath() const { return FolderPath() + "/" + filename + ".scs"; }
