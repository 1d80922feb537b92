/*
 * Turns a save object into file bytes and back. Encode writes compact JSON into a string stream,
 * and Apply undoes both steps, passing the text through one check after another before it changes
 * the save. ProblemWith supplies the last of those checks, and MergeClusters joins the file's
 * entries to the ones the save already holds.
 */
#include "game/save/save_file.h"

#include <algorithm>
#include <set>

#include "engine/platform/log.h"
#include "engine/serial/json_text.h"
#include "engine/serial/single_string_stream.h"
#include "game/save/save_object.h"

namespace Base {

std::string SaveFile::Encode(const SaveObject& save) {
  return engine::SingleStringStream::Write(engine::AssetToJsonText(save, engine::JsonStyle::Compact));
}

std::optional<std::string> SaveFile::Apply(std::string_view bytes, SaveObject& save) {
  auto text = engine::SingleStringStream::Read(bytes);
  if (!text) return text.error();
  auto data = engine::ParseJsonObject(*text);
  if (!data) return data.error();
  constexpr auto kFile = engine::FieldUse::Asset(/*strict=*/false);
  // Checks member types before the reads below, so that every refusal happens while the save is
  // still unchanged.
  if (auto problem = engine::FieldCodec<SaveObject>::Check(*data, kFile)) return problem;
  engine::ReadContext ctx;

  // A name that could be a path is a sign of a tampered file, not of an older one.
  std::string nameInFile = save.SaveName;
  if (auto it = data->find("SaveName"); it != data->end()) engine::FieldCodec<std::string>::Read(*it, nameInFile, ctx);
  std::vector<DataHolder> fileCluster;
  const bool hasCluster = data->contains("SaveCluster");
  if (hasCluster) engine::FieldCodec<std::vector<DataHolder>>::Read(data->at("SaveCluster"), fileCluster, ctx);
  if (auto problem = ProblemWith(nameInFile, fileCluster)) return problem;

  // Built before the read below, which replaces SaveCluster with the file's list; the name is
  // copied for the same reason.
  std::vector<DataHolder> merged = hasCluster ? MergeClusters(save.SaveCluster, fileCluster) : save.SaveCluster;
  const std::string name = save.SaveName;
  engine::FieldCodec<SaveObject>::Read(*data, save, ctx);
  // The file's own name decides which save it is: a copy renamed, or written under an
  // older name, keeps its progress in this save rather than moving it elsewhere.
  if (nameInFile != name)
    engine::Log::System(engine::LogLevel::Warning, "The save file of " + name + " calls itself \"" + nameInFile +
                                                       "\"; it is read as " + name);
  save.SaveName = name;
  save.SaveCluster = std::move(merged);
  return std::nullopt;
}

// Authored PlayerLevel=0, PlayerCoin=0 and stored PlayerCoin=7, Old=1 give PlayerLevel=0,
// PlayerCoin=7, Old=1.
std::vector<DataHolder> SaveFile::MergeClusters(const std::vector<DataHolder>& authored,
                                                const std::vector<DataHolder>& stored) {
  std::vector<DataHolder> merged;
  merged.reserve(authored.size() + stored.size());
  std::set<std::string_view> authoredNames;
  for (const auto& entry : authored) {
    authoredNames.insert(entry.Name);
    auto found = std::find_if(stored.begin(), stored.end(), [&](const DataHolder& s) { return s.Name == entry.Name; });
    merged.push_back(found != stored.end() ? *found : entry);
  }
  for (const auto& entry : stored)
    if (!authoredNames.count(entry.Name)) merged.push_back(entry);
  return merged;
}

bool SaveFile::IsPlainFileStem(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is spelled out because a view made from the bare literal would end at the NUL and
  // leave it out of the search.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> SaveFile::ProblemWith(std::string_view saveName, const std::vector<DataHolder>& cluster) {
  if (!IsPlainFileStem(saveName)) {
    std::string shown;
    // A NUL is shown as a backslash and 0, so the message stays readable text.
    for (char c : saveName) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return "the save name \"" + shown + "\" is not a plain file name";
  }
  // The names are compared exactly, so entries that differ only in case are distinct, while two
  // empty names clash.
  std::set<std::string_view> names;
  for (const auto& entry : cluster)
    if (!names.insert(entry.Name).second) return "two entries are named \"" + entry.Name + "\"";
  return std::nullopt;
}

}  // namespace Base
