#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "game/save/save_object.h"
#include "game/save/text_form.h"

namespace Base {

// The save registry: every save asset under "SaveAssets", each loaded from its file
// once, when the registry is built, and indexed by its save name. The game manager
// owns the one in use and hands it to SaveSystem.
//
// The registry works on its own instances of the assets, so the shipped resources
// never change. Two saves may not share a name, because they would share a file: the
// second one is refused (logged, neither registered nor saved).
class SaveSystemEditor {
 public:
  static constexpr std::string_view kResourceFolder = "SaveAssets";

  // Loads every save asset and its file. Broken authored assets throw DataError;
  // damaged files do not stop anything (see SaveObject).
  SaveSystemEditor();

  template <class K>
  SaveObject* GetSaveObject(const K& obj) const {
    return GetSaveObjectByName(TextForm(obj));
  }
  SaveObject* GetSaveObjectByName(std::string_view name) const;

  // Saves every save object in list order; false when any file could not be written
  // (each failure is logged and the others are still saved).
  [[nodiscard]] bool SaveAllData();

  // Refreshes the list from the resources without loading anything: saves already held
  // stay as they are, with their loaded values.
  engine::Task<> SaveSystemStrapping();

  // The save objects in the order the resources list them.
  std::vector<SaveObject*> SaveObjects() const;

 private:
  struct Held {
    std::string resourcePath;
    std::unique_ptr<SaveObject> save;
  };
  std::vector<Held> saveObjects_;
  std::vector<std::string> refusedPaths_;
  std::map<std::string, SaveObject*, std::less<>> savesDic;
};

}  // namespace Base
