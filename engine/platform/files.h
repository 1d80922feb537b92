#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` so that a crash at any moment leaves either the old file or the new
// one whole: a temporary file in the same folder is written and flushed to disk, then
// renamed over `path`, then the folder itself is flushed. Creates missing folders.
// The temporary file has a name no one else uses ("<file>.tmp-<process>-<n>") and is
// made exclusively, never through a link, so neither a planted link nor a second copy
// of the program writing the same file can make it write anywhere else.
// Returns false (and leaves any old file untouched) when something fails.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::string* error = nullptr);

// Why a bounded read gave nothing. Only TooLarge says something about the contents;
// the others say the file could not be reached.
enum class ReadProblem { None, Missing, CannotOpen, NotAFile, TooLarge };

// Reads a whole file of at most `maxBytes` (a file of exactly `maxBytes` is read).
// Missing, unreadable or larger files give nothing; `error` says which in words,
// `problem` as a value.
[[nodiscard]] std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t maxBytes,
                                                         std::string* error = nullptr,
                                                         ReadProblem* problem = nullptr);

// Moves a damaged file aside as "<name>.damaged-<n>" next to it and returns the new
// path (empty when even that failed), so a broken file is kept for inspection and
// never read again.
std::filesystem::path KeepDamagedFileAside(const std::filesystem::path& path);

// Whether `path` is a symbolic link (false when it does not exist).
bool IsSymlink(const std::filesystem::path& path);

}  // namespace engine
