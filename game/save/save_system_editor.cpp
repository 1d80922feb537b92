/*
 * Builds the list of saves from the shipped assets and finds them by name. saveObjects_ owns the
 * instances, while savesDic holds plain pointers to them; moving list elements does not move the
 * objects, so those pointers stay good as long as each registered save remains in the list. The
 * constructor fills both, and SaveSystemStrapping later rebuilds only the list.
 */
#include "game/save/save_system_editor.h"

#include <algorithm>

#include "engine/platform/log.h"
#include "engine/platform/resources.h"

namespace Base {

SaveSystemEditor::SaveSystemEditor() {
  for (auto& [path, asset] : engine::Resources::LoadAll<SaveObject>(kResourceFolder))
    saveObjects_.push_back({path, engine::CloneAsset(*asset)});
  for (auto it = saveObjects_.begin(); it != saveObjects_.end();) {
    it->save->LoadThisData();
    // A file never renames its save (see SaveFile::Apply): the authored name decides.
    if (savesDic.emplace(it->save->SaveName, it->save.get()).second) {
      ++it;
      continue;
    }
    engine::Log::System(engine::LogLevel::Error, "The save asset " + it->resourcePath + " is named " +
                                                     it->save->SaveName +
                                                     " like an earlier one; it is neither registered nor saved");
    // Noted before erase destroys the element. SaveSystemStrapping skips these paths, which would
    // otherwise come back into the list as new saves.
    refusedPaths_.push_back(it->resourcePath);
    it = saveObjects_.erase(it);
  }
}

SaveObject* SaveSystemEditor::GetSaveObjectByName(std::string_view name) const {
  if (auto it = savesDic.find(name); it != savesDic.end()) return it->second;
  return nullptr;
}

bool SaveSystemEditor::SaveAllData() {
  bool all = true;
  // The call stands left of && so that it still runs after an earlier save has failed.
  for (auto& held : saveObjects_) all = held.save->SaveThisData() && all;
  return all;
}

engine::Task<> SaveSystemEditor::SaveSystemStrapping() {
  std::vector<Held> refreshed;
  for (auto& found : engine::Resources::LoadAll<SaveObject>(kResourceFolder)) {
    const std::string& path = found.first;
    if (std::find(refusedPaths_.begin(), refusedPaths_.end(), path) != refusedPaths_.end()) continue;
    // Moving the held entry over keeps its loaded values. It leaves a null save behind, which the
    // last loop tests for and skips.
    auto held = std::find_if(saveObjects_.begin(), saveObjects_.end(), [&](const Held& h) { return h.resourcePath == path; });
    if (held != saveObjects_.end())
      refreshed.push_back(std::move(*held));
    else
      refreshed.push_back({path, engine::CloneAsset(*found.second)});
  }
  // A save that vanished from the resources stays registered, so it must stay alive.
  for (auto& held : saveObjects_)
    if (held.save && savesDic.count(held.save->SaveName) && savesDic.at(held.save->SaveName) == held.save.get())
      refreshed.push_back(std::move(held));
  saveObjects_ = std::move(refreshed);
  return engine::Task<>::Completed();
}

std::vector<SaveObject*> SaveSystemEditor::SaveObjects() const {
  std::vector<SaveObject*> out;
  out.reserve(saveObjects_.size());
  // The pointers are borrowed; the registry keeps ownership.
  for (const auto& held : saveObjects_) out.push_back(held.save.get());
  return out;
}

}  // namespace Base
