/*
 * Writes a data asset to its own file as wrapped, indented JSON, and reads it back over the live
 * asset. Saving and loading mirror each other: the text goes through SingleStringStream on both
 * ways, so a change to one side needs the same change on the other. Loading and clearing first ask
 * SaveExists and do nothing when there is no file.
 */
#include <filesystem>
#include <system_error>

#include "engine/platform/data_folder.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/serial/data_asset.h"
#include "engine/serial/single_string_stream.h"
#include "game/save/scriptable_object_save_info.h"
#include "game/util/extention_functions.h"

namespace Base {
namespace {
// Snapshots hold whole assets, which may be far larger than a save; the bound only
// keeps a foreign file from being swallowed.
constexpr std::size_t kMaxSnapshotBytes = 64 * 1024 * 1024;
}  // namespace

void ExtentionFunctions::SaveScriptableObject(const ScriptableObjectSaveInfo& obj) {
  if (!obj.obj) {
    engine::Log::Warning("No asset to snapshot to " + obj.FilePath());
    return;
  }
  if (!engine::DataFolder::CanWrite()) return;  // said once, when the run started
  std::error_code ec;
  const std::filesystem::path folder = obj.FolderPath();
  // Errors from these two calls are not reported here; the write below reports its own problem.
  if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
  const std::string bytes =
      engine::SingleStringStream::Write(engine::AssetToJsonText(*obj.obj, engine::JsonStyle::Indented));
  if (auto problem = engine::WriteFileAtomically(obj.FilePath(), bytes))
    engine::Log::System(engine::LogLevel::Error, "The snapshot " + obj.FilePath() + " could not be written: " + *problem);
}

void ExtentionFunctions::LoadScriptableObject(const ScriptableObjectSaveInfo& obj) {
  if (!SaveExists(obj)) return;
  if (!obj.obj) {
    engine::Log::Warning("No asset to load the snapshot " + obj.FilePath() + " into");
    return;
  }
  const std::filesystem::path path = obj.FilePath();
  std::string problem;
  // Each stage runs only if the one before gave a result, and a failure leaves its reason in
  // `problem`. A file above the size bound fails at this first stage.
  if (auto bytes = engine::ReadFileBounded(path, kMaxSnapshotBytes); !bytes) {
    problem = bytes.error().message;
  } else if (auto text = engine::SingleStringStream::Read(*bytes); !text) {
    problem = text.error();
  } else {
    auto applied = engine::OverwriteAssetFromJsonText(*obj.obj, *text);
    // No problem text means the asset was overwritten, so success leaves here and everything below
    // handles failure.
    if (!applied) return;
    problem = *applied;
  }
  // When the run may not write, the damaged file stays in place and the empty path selects the
  // "could not be moved aside" wording.
  const std::filesystem::path kept =
      engine::DataFolder::CanWrite() ? engine::KeepDamagedFileAside(path) : std::filesystem::path();
  engine::Log::System(engine::LogLevel::Error,
                      "The snapshot " + path.string() + " cannot be read (" + problem + "); " +
                          (kept.empty() ? std::string("it could not be moved aside") : "it was kept as " + kept.string()) +
                          " and the asset is unchanged");
}

bool ExtentionFunctions::SaveExists(const ScriptableObjectSaveInfo& obj) {
  std::error_code ec;
  // The error_code form gives false instead of throwing, and a folder at that path does not count
  // as a snapshot.
  return std::filesystem::is_regular_file(obj.FilePath(), ec);
}

void ExtentionFunctions::ClearScriptableObject(const ScriptableObjectSaveInfo& obj) {
  if (!SaveExists(obj)) return;
  std::error_code ec;
  if (!std::filesystem::remove(obj.FilePath(), ec))
    engine::Log::System(engine::LogLevel::Error, "The snapshot " + obj.FilePath() + " could not be deleted: " + ec.message());
}

}  // namespace Base
