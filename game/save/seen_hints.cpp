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

std::string* EntryText() {
  SaveObject* save = MainSave();
  return save ? save->DataText(SeenHints::kEntry) : nullptr;
}

// Calls `f` with each name in the entry's text, in order, empty ones left out.
template <class F>
void EachKind(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) f(text.substr(start, comma - start));
    start = comma + 1;
  }
}

bool IsKind(std::string_view kind) { return !kind.empty() && kind.find(',') == std::string_view::npos; }

// The kinds made ready for and not yet seen: the room kept in the entry is theirs.
std::vector<std::string>& Pending() {
  static std::vector<std::string> pending;
  return pending;
}
}  // namespace

std::vector<std::string> SeenHints::All() {
  std::vector<std::string> kinds;
  const std::string* text = EntryText();
  if (!text) return kinds;
  EachKind(*text, [&](std::string_view kind) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.emplace_back(kind);
  });
  return kinds;
}

bool SeenHints::Seen(std::string_view kind) {
  const std::string* text = EntryText();
  bool seen = false;
  if (text) EachKind(*text, [&](std::string_view k) { seen = seen || k == kind; });
  return seen;
}

void SeenHints::Prepare(std::string_view kind) {
  std::string* text = EntryText();
  if (!text || !IsKind(kind) || Seen(kind)) return;
  auto& pending = Pending();
  if (std::find(pending.begin(), pending.end(), kind) == pending.end()) pending.emplace_back(kind);
  std::size_t room = text->size();
  for (const std::string& k : pending) room += k.size() + 1;
  text->reserve(room);
}

void SeenHints::MarkSeen(std::string_view kind) {
  std::string* text = EntryText();
  if (!text || !IsKind(kind) || Seen(kind)) return;
  // In place, in the room Prepare kept: this runs in a level's frame.
  if (!text->empty()) text->push_back(',');
  text->append(kind);
  auto& pending = Pending();
  if (auto it = std::find(pending.begin(), pending.end(), kind); it != pending.end()) pending.erase(it);
}

}  // namespace Base
