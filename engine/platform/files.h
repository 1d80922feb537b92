#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/result.h"

namespace engine {

// Writes `bytes` so that a crash at any moment leaves either the old file or the new
// one whole: a temporary file in the same folder is written and flushed to disk, then
// renamed over `path`, then the folder itself is flushed. Creates missing folders
// (MakeFolders). The temporary file has a name no one else uses
// ("<file>.tmp-<process>-<n>") and is made exclusively, never through a link, so
// neither a planted link nor a second copy of the program writing the same file can
// make it write anywhere else.
// Returns the problem when something fails, nothing when the file is written: before
// the rename the old file is untouched; a folder flush that fails after it leaves the
// new file in place, but not known to be on the disk, so the write counts as failed all
// the same.
[[nodiscard]] std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Called after every successful WriteFileAtomically, with the path written. A platform
// whose disk is a cache of slower storage (a browser's IndexedDB) persists from here.
// Empty: nothing is called.
void SetFileWrittenObserver(std::function<void(const std::filesystem::path&)> observer);

// Makes `folder` and the folders above it that are missing, flushing each new folder's
// parent so that the new entry is on the disk before anything is written into it (a
// parent whose flush failed is flushed again at the next call). The problem when a
// folder cannot be made, a path on the way is not a folder, or a flush fails.
[[nodiscard]] std::optional<std::string> MakeFolders(const std::filesystem::path& folder);

// Why a bounded read gave nothing. Only TooLarge says something about the contents;
// the others say the file could not be reached (Link: the path is a symbolic link,
// which ReadDataFileBounded does not follow).
enum class ReadProblem { Missing, CannotOpen, NotAFile, TooLarge, Link };

// A bounded read's reason: which problem as a value, and in words.
struct ReadFailure {
  ReadProblem problem;
  std::string message;
};

// Reads a whole file of at most `maxBytes` (a file of exactly `maxBytes` is read).
// Missing, unreadable or larger files give their ReadFailure.
[[nodiscard]] Result<std::string, ReadFailure> ReadFileBounded(const std::filesystem::path& path,
                                                               std::size_t maxBytes);

// ReadFileBounded for a file of the data folder: a symbolic link in its place is not
// followed (ReadProblem::Link), as the atomic writer never writes through one, so a
// planted link can make the game read nothing it did not write itself.
[[nodiscard]] Result<std::string, ReadFailure> ReadDataFileBounded(const std::filesystem::path& path,
                                                                   std::size_t maxBytes);

// Moves a damaged file aside as "<name>.damaged-<n>" next to it and returns the new
// path (empty when even that failed), so a broken file is kept for inspection and
// never read again.
std::filesystem::path KeepDamagedFileAside(const std::filesystem::path& path);

// Whether `path` is a symbolic link (false when it does not exist).
bool IsSymlink(const std::filesystem::path& path);

}  // namespace engine
