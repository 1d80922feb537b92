#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/data_holder.h"

namespace Base {

class SaveObject;

// The content of a save file: the binary single-string stream whose string is the
// compact JSON of the save object's serialized fields ("SaveName", "IsPermanent",
// "Created", "SaveCluster", "SaveEnumLocations", in that order).
class SaveFile {
 public:
  // Larger files are damaged: a save holds a handful of short entries.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  static std::string Encode(const SaveObject& save);
  // Overwrites `save` from a file's bytes (members present replace their fields, absent
  // ones leave them, unknown ones are ignored), with two exceptions that keep an older
  // or foreign file's progress: the entries are merged (MergeClusters), and the save
  // keeps its own name (a different one in the file is logged). Returns why the bytes
  // are not a usable save and leaves `save` untouched then: not this stream shape, not
  // a JSON object, a member of the wrong type, a save name that is not a plain file
  // name, or two entries of the same name.
  [[nodiscard]] static std::optional<std::string> Apply(std::string_view bytes, SaveObject& save);
  // The authored entries in their order, each with the stored value when the file has
  // an entry of its name, then the entries only the file has, in the file's order.
  static std::vector<DataHolder> MergeClusters(const std::vector<DataHolder>& authored,
                                               const std::vector<DataHolder>& stored);

  // Whether `name` can be used as a file name stem inside the save folder and nothing
  // else: not empty, not "." or "..", no path separator and no NUL.
  static bool IsPlainFileStem(std::string_view name);
  // What makes a save name and cluster unusable: a name that is not a plain file stem,
  // or two entries with the same name.
  [[nodiscard]] static std::optional<std::string> ProblemWith(std::string_view saveName, const std::vector<DataHolder>& cluster);
};

}  // namespace Base
