#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/serial/data_asset.h"
#include "game/save/data_holder.h"
#include "game/save/text_form.h"

namespace Base {

// One named cluster of text entries, authored as a data asset in "SaveAssets" and
// mirrored to "<data folder>/Saves/<SaveName>.save" at run time. Reads and writes of
// single entries go through an in-memory index; the whole cluster is written back on
// every save.
//
// Invariants: the index holds exactly the names of the cluster (SetData never adds
// one), names are unique, and the file on disk is always a whole one: the old or the
// new, never half of either. A file whose contents are bad is kept aside and the save
// goes on from the values it had, so a damaged file never stops the game; a file that
// cannot be opened (permissions), or that is a link, is left alone and not saved over
// for the rest of the run, and neither is a save folder that is a link.
class SaveObject : public engine::SerializedAsset<SaveObject> {
 public:
  std::string SaveName;
  bool IsPermanent = false;
  bool Created = false;
  std::vector<DataHolder> SaveCluster;
  std::string SaveEnumLocations;

  static void Fields(engine::FieldList<SaveObject>& f);
  // An authored save must have a usable file name and unique entry names.
  [[nodiscard]] std::optional<std::string> Problem() const override;

  // The current value of the entry named by `name`'s text form; nothing when there is
  // no such entry.
  template <class K>
  [[nodiscard]] std::optional<std::string> GetData(const K& name) const {
    return GetDataByName(TextForm(name));
  }
  // Stores `value`'s text form in the entry named by `name`'s text form; an unknown
  // name changes nothing.
  template <class K, class V>
  void SetData(const K& name, const V& value) {
    SetDataByName(TextForm(name), TextForm(value));
  }

  // The text kept in the entry named `name`, to read or change in place without a copy
  // (room reserved there ahead lets a change in play allocate nothing); null for an
  // unknown name. What is kept is written at the next save, as with SetData.
  [[nodiscard]] const std::string* DataText(std::string_view name) const;
  [[nodiscard]] std::string* DataText(std::string_view name);

  // Reads the file (writing it first from the current values when there is none) and
  // builds the index from the cluster.
  void LoadThisData();
  engine::Task<> LoadObjectData();

  // Copies the index into the cluster and writes the file. Returns false, and logs why,
  // when the file could not be written (once for a run of failed saves, however many);
  // the old file is then untouched. A save that
  // was stopped (see above), or a data folder this run may not write, gives false at
  // once, without a message each time.
  [[nodiscard]] bool SaveThisData();
  // The save of the authoring tool, where nothing has run: entry names are repaired
  // (an unrepairable one becomes "EmptyData_<position>") and the index is rebuilt from
  // the cluster before the file is written. Refuses to write when two entries end up
  // with the same name.
  [[nodiscard]] bool SaveThisDataOutsidePlay();
  // Fails (with the reason) when the file could not be written.
  engine::Task<> SaveObjectData();

  // The entry names in cluster order; an empty name keeps its place as empty text. Only
  // a reader of the names needs it: saving does not.
  [[nodiscard]] std::vector<std::string> CreateEnums() const;

  void DeleteThisData();
  engine::Task<> DeleteObjectData();

  std::string SaveFolderPath() const;  // "<data folder>/Saves/"
  std::string FilePath() const;        // SaveFolderPath() + SaveName + ".save"

 private:
  [[nodiscard]] std::optional<std::string> GetDataByName(std::string_view name) const;
  void SetDataByName(std::string_view name, std::string value);
  // False (and writing stopped) when the save folder is a link; makes it when missing.
  bool UsableSaveFolder();
  // Stops this save's writes for the rest of the run and says why, once.
  void StopWriting(const std::string& why);
  // Says why a write failed, unless the last write failed too (and was said).
  void SayWriteFailure(const std::string& what);

  std::map<std::string, std::string, std::less<>> saveDic;
  bool mayWrite_ = true;
  bool writeFailureSaid_ = false;
};

}  // namespace Base
