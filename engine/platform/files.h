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
// Returns false (and leaves any old file untouched) when something fails.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file of at most `maxBytes`. Missing, unreadable or larger files give
// nothing; `error` says which.
[[nodiscard]] std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error = nullptr);

// Moves a damaged file aside as "<name>.damaged-<n>" next to it and returns the new
// path (empty when even that failed), so a broken file is kept for inspection and
// never read again.
std::filesystem::path KeepDamagedFileAside(const std::filesystem::path& path);

}  // namespace engine
