#include "game/save/seen_hints.h"

#include <algorithm>

#include "game/save/save_enums.h"
#include "game/save/save_system.h"

namespace Base {
namespace {
SaveObject* MainSave() {
  if (!SaveSystem::HasRegistry()) return nullptr;
  return SaveSystem::Registry().GetSaveObject(Enum_Saves::MainSave);
}
}  // namespace

std::vector<std::string> SeenHints::All() {
  std::vector<std::string> kinds;
  SaveObject* save = MainSave();
  if (!save) return kinds;
  const std::string text = save->GetData(kEntry).value_or("");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string kind = text.substr(start, comma - start);
    if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(std::move(kind));
    start = comma + 1;
  }
  return kinds;
}

bool SeenHints::Seen(std::string_view kind) {
  const auto kinds = All();
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

void SeenHints::MarkSeen(std::string_view kind) {
  SaveObject* save = MainSave();
  if (!save || kind.empty() || kind.find(',') != std::string_view::npos || Seen(kind)) return;
  std::string text = save->GetData(kEntry).value_or("");
  text += (text.empty() ? "" : ",") + std::string(kind);
  save->SetData(kEntry, text);
}

}  // namespace Base
