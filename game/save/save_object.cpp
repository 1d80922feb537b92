/*
 * Holds a save's entries in two forms: SaveCluster, the ordered list that goes to the file, and
 * saveDic, the lookup by name that the getters and setters use. Loading fills the list from the
 * file and then rebuilds the lookup from it; saving in play copies the lookup's values back into
 * the list before encoding. Lookups therefore find nothing until LoadThisData or
 * SaveThisDataOutsidePlay has run. The functions that touch the file return failures inside a
 * task, and their callers here log them. Once mayWrite_ is cleared, nothing in this code sets it
 * again.
 */
#include "game/save/save_object.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/platform/application.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "game/save/save_file.h"
#include "game/util/extention_functions.h"

namespace Base {
namespace {
// Logs a failed file operation; true when there was none.
bool Succeeded(const engine::Task<>& task) {
  // The tasks passed in have finished by the time they are returned, since the functions making
  // them do their work directly, so the error can be taken at once.
  if (auto error = task.TakeError()) {
    engine::Log::System(engine::LogLevel::Error, engine::DescribeException(error));
    return false;
  }
  return true;
}
}  // namespace

void SaveObject::Fields(engine::FieldList<SaveObject>& f) {
  f.Add("SaveName", &SaveObject::SaveName)
      .Add("IsPermanent", &SaveObject::IsPermanent)
      .Add("Created", &SaveObject::Created)
      .Add("SaveCluster", &SaveObject::SaveCluster)
      .Add("SaveEnumLocations", &SaveObject::SaveEnumLocations);
}

std::optional<std::string> SaveObject::Problem() const { return SaveFile::ProblemWith(SaveName, SaveCluster); }

std::optional<std::string> SaveObject::GetDataByName(std::string_view name) const {
  if (auto it = saveDic.find(name); it != saveDic.end()) return it->second;
  return std::nullopt;
}

// The pointer goes stale when saveDic is rebuilt, so don't keep it across LoadThisData or
// SaveThisDataOutsidePlay.
const std::string* SaveObject::DataText(std::string_view name) const {
  auto it = saveDic.find(name);
  return it != saveDic.end() ? &it->second : nullptr;
}

// A value changed through this pointer reaches the file at the next SaveThisData, just as with
// SetDataByName.
std::string* SaveObject::DataText(std::string_view name) {
  auto it = saveDic.find(name);
  return it != saveDic.end() ? &it->second : nullptr;
}

// An unknown name is ignored rather than added: SaveThisData only copies values whose names are in
// SaveCluster, so a new key would never be written.
void SaveObject::SetDataByName(std::string_view name, std::string value) {
  if (auto it = saveDic.find(name); it != saveDic.end()) it->second = std::move(value);
}

std::string SaveObject::SaveFolderPath() const { return engine::Application::PersistentDataPath().string() + "/Saves/"; }

// SaveName is joined in unchecked, giving for example Saves/MainSave.save, so each function that
// opens, writes or deletes the file tests IsPlainFileStem first.
std::string SaveObject::FilePath() const { return SaveFolderPath() + SaveName + ".save"; }

bool SaveObject::UsableSaveFolder() {
  const std::filesystem::path folder = engine::Application::PersistentDataPath() / "Saves";
  std::error_code ec;
  // Tested before exists(), which follows links and would report a linked folder as an ordinary
  // one.
  if (engine::IsSymlink(folder)) {
    StopWriting("the save folder " + folder.string() + " is a link; saves are neither read through it nor written");
    return false;
  }
  // A folder that cannot be made (or whose making is not yet on the disk) is reported by
  // the write that needs it.
  if (!std::filesystem::exists(folder, ec) && engine::DataFolder::CanWrite()) (void)engine::MakeFolders(folder);
  return true;
}

void SaveObject::StopWriting(const std::string& why) {
  // The first reason wins: later calls neither replace it nor log again.
  if (!mayWrite_) return;
  mayWrite_ = false;
  engine::Log::System(engine::LogLevel::Error, "The save " + SaveName + " is not saved in this run: " + why);
}

// The flag is shared by the first write in LoadObjectData and by SaveThisData, so a failure told
// at loading is not repeated at the next save.
void SaveObject::SayWriteFailure(const std::string& what) {
  if (writeFailureSaid_) return;
  writeFailureSaid_ = true;
  engine::Log::System(engine::LogLevel::Error, what + "; this is said once until a save of " + SaveName + " works again");
}

// The lookup is rebuilt even when loading failed, from whatever SaveCluster holds then, so the
// game can still read the authored values. Changes made in saveDic but not yet saved are dropped.
void SaveObject::LoadThisData() {
  Succeeded(LoadObjectData());
  saveDic.clear();
  for (const auto& entry : SaveCluster)
    if (!saveDic.emplace(entry.Name, entry.Value).second)
      engine::Log::Error("The save " + SaveName + " has two entries named \"" + entry.Name + "\"; the first one is used");
}

// A bad save name is the one outcome returned as a failed task; the others are handled here and
// complete normally.
engine::Task<> SaveObject::LoadObjectData() {
  if (!SaveFile::IsPlainFileStem(SaveName))
    return engine::Task<>::FromException(std::make_exception_ptr(
        std::runtime_error("The save name \"" + SaveName + "\" is not a plain file name; no file is read")));
  if (!UsableSaveFolder()) return engine::Task<>::Completed();
  const std::filesystem::path path = FilePath();
  // When files may not be changed, the save is still read, but a missing file is not created and a
  // damaged one is not moved.
  const bool mayChangeFiles = engine::DataFolder::CanWrite();
  auto bytes = engine::ReadDataFileBounded(path, SaveFile::kMaxFileBytes);
  std::string problem = bytes ? std::string() : bytes.error().message;
  // Called only in branches where the read failed, because error() has no meaning while bytes
  // holds a value.
  const auto why = [&] { return bytes.error().problem; };
  if (bytes) {
    auto applied = SaveFile::Apply(*bytes, *this);
    // Apply returns nothing on success; a returned text means the content was refused, and it
    // falls through to the handling of damaged files below.
    if (!applied) return engine::Task<>::Completed();
    problem = *applied;
  } else if (why() == engine::ReadProblem::Missing) {
    // The first run starts from the authored values; if even they cannot be written the
    // game goes on with them in memory and tries again at the next save.
    if (mayChangeFiles) {
      if (auto failure = engine::WriteFileAtomically(path, SaveFile::Encode(*this)))
        SayWriteFailure("The save file " + path.string() + " could not be created: " + *failure);
    }
    return engine::Task<>::Completed();
  } else if (why() == engine::ReadProblem::CannotOpen || why() == engine::ReadProblem::Link) {
    // Progress the player cannot reach now is still progress: the file stays as it is.
    // A link in its place is not followed (nor written through), like a linked folder.
    StopWriting(problem + "; the file is left as it is and the authored values are used");
    return engine::Task<>::Completed();
  }
  if (!mayChangeFiles) {
    engine::Log::System(engine::LogLevel::Error, "The save file " + path.string() + " cannot be read (" + problem +
                                                     "); the save " + SaveName + " keeps the values it had");
    return engine::Task<>::Completed();
  }
  // A damaged file must not stop the game nor be read again: it is kept for inspection
  // and the next save writes a good one from the values held now.
  const std::filesystem::path kept = engine::KeepDamagedFileAside(path);
  engine::Log::System(engine::LogLevel::Error,
                      "The save file " + path.string() + " cannot be read (" + problem + "); " +
                          (kept.empty() ? std::string("it could not be moved aside and will be replaced")
                                        : "it was kept as " + kept.string()) +
                          ", and the save " + SaveName + " keeps the values it had");
  return engine::Task<>::Completed();
}

bool SaveObject::SaveThisData() {
  // Each reason not to write was reported once, when it was found.
  if (!mayWrite_ || !engine::DataFolder::CanWrite()) return false;
  // Must come before SaveObjectData, which encodes SaveCluster and never looks at saveDic. An
  // entry the lookup lacks keeps its value, so a save that was never loaded is written as it
  // stands.
  for (auto& entry : SaveCluster)
    if (auto it = saveDic.find(entry.Name); it != saveDic.end()) entry.Value = it->second;
  // A folder or disk that refuses one save refuses the next ones too: said at the first.
  if (auto error = SaveObjectData().TakeError()) {
    SayWriteFailure(engine::DescribeException(error));
    return false;
  }
  // Re-arms the message, so a failure after a working save is reported again.
  writeFailureSaid_ = false;
  return true;
}

// Works the opposite way to SaveThisData: SaveCluster is the source and saveDic is rebuilt from
// it, so values changed only in the lookup are lost.
bool SaveObject::SaveThisDataOutsidePlay() {
  std::map<std::string, std::string, std::less<>> rebuilt;
  for (std::size_t i = 0; i < SaveCluster.size(); ++i) {
    auto& entry = SaveCluster[i];
    std::string repaired = ExtentionFunctions::MakeViable(entry.Name);
    // The index keeps unnamed entries apart: if the third entry's name is repaired to nothing, it
    // becomes EmptyData_2.
    entry.Name = repaired.empty() ? "EmptyData_" + std::to_string(i) : std::move(repaired);
    // Tested after the repair, since two different names may become the same one. On a clash
    // saveDic keeps its former content.
    if (!rebuilt.emplace(entry.Name, entry.Value).second) {
      engine::Log::Error("The save " + SaveName + " has two entries named \"" + entry.Name + "\"; it is not written");
      return false;
    }
  }
  // Replaced before the write check, so lookups match the list even when nothing may be written.
  saveDic = std::move(rebuilt);
  if (!mayWrite_ || !engine::DataFolder::CanWrite()) return false;
  return Succeeded(SaveObjectData());
}

// Repeats the checks of its callers so that it can also be called directly; such a call writes
// SaveCluster without the values changed in saveDic.
engine::Task<> SaveObject::SaveObjectData() {
  if (!SaveFile::IsPlainFileStem(SaveName))
    return engine::Task<>::FromException(std::make_exception_ptr(
        std::runtime_error("The save name \"" + SaveName + "\" is not a plain file name; no file is written")));
  if (!mayWrite_ || !engine::DataFolder::CanWrite())
    return engine::Task<>::FromException(
        std::make_exception_ptr(std::runtime_error("The save " + SaveName + " is not written in this run")));
  // This also makes a missing folder; a linked one clears mayWrite_, so later saves already stop
  // at the check above.
  if (!UsableSaveFolder())
    return engine::Task<>::FromException(std::make_exception_ptr(
        std::runtime_error("The save " + SaveName + " is not written: its folder is a link")));
  if (auto failure = engine::WriteFileAtomically(FilePath(), SaveFile::Encode(*this)))
    return engine::Task<>::FromException(
        std::make_exception_ptr(std::runtime_error("The save " + SaveName + " could not be written: " + *failure)));
  return engine::Task<>::Completed();
}

std::vector<std::string> SaveObject::CreateEnums() const {
  std::vector<std::string> names;
  names.reserve(SaveCluster.size());
  for (const auto& entry : SaveCluster) names.push_back(entry.Name);
  return names;
}

void SaveObject::DeleteThisData() { Succeeded(DeleteObjectData()); }

// Deletes only the file: the entries in memory stay, and a later save writes them out again. A
// file that does not exist counts as success.
engine::Task<> SaveObject::DeleteObjectData() {
  if (!SaveFile::IsPlainFileStem(SaveName))
    return engine::Task<>::FromException(std::make_exception_ptr(
        std::runtime_error("The save name \"" + SaveName + "\" is not a plain file name; no file is deleted")));
  std::error_code ec;
  const std::filesystem::path path = FilePath();
  if (std::filesystem::is_regular_file(path, ec) && !std::filesystem::remove(path, ec))
    return engine::Task<>::FromException(std::make_exception_ptr(
        std::runtime_error("The save file " + path.string() + " could not be deleted: " + ec.message())));
  return engine::Task<>::Completed();
}

}  // namespace Base
