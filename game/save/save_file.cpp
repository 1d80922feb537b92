#include "game/save/save_file.h"

#include <set>

#include "engine/serial/json_text.h"
#include "engine/serial/single_string_stream.h"
#include "game/save/save_object.h"

namespace Base {

std::string SaveFile::Encode(const SaveObject& save) {
  return engine::SingleStringStream::Write(engine::AssetToJsonText(save, engine::JsonStyle::Compact));
}

std::optional<std::string> SaveFile::Apply(std::string_view bytes, SaveObject& save) {
  std::string error;
  auto text = engine::SingleStringStream::Read(bytes, &error);
  if (!text) return error;
  auto data = engine::ParseJsonObject(*text, &error);
  if (!data) return error;
  if (auto problem = engine::JsonCodec<SaveObject>::Check(*data, /*strict=*/false)) return problem;

  // The name read back decides the next file path, so it is judged before it lands.
  std::string name = save.SaveName;
  if (auto it = data->find("SaveName"); it != data->end()) engine::JsonCodec<std::string>::Read(*it, name);
  std::vector<DataHolder> cluster;
  const std::vector<DataHolder>* clusterAfter = &save.SaveCluster;
  if (auto it = data->find("SaveCluster"); it != data->end()) {
    engine::JsonCodec<std::vector<DataHolder>>::Read(*it, cluster);
    clusterAfter = &cluster;
  }
  if (auto problem = ProblemWith(name, *clusterAfter)) return problem;

  engine::JsonCodec<SaveObject>::Read(*data, save);
  return std::nullopt;
}

bool SaveFile::IsPlainFileStem(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::string> SaveFile::ProblemWith(std::string_view saveName, const std::vector<DataHolder>& cluster) {
  if (!IsPlainFileStem(saveName)) {
    std::string shown;
    for (char c : saveName) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return "the save name \"" + shown + "\" is not a plain file name";
  }
  std::set<std::string_view> names;
  for (const auto& entry : cluster)
    if (!names.insert(entry.Name).second) return "two entries are named \"" + entry.Name + "\"";
  return std::nullopt;
}

}  // namespace Base
