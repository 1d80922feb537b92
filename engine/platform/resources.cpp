/*
 * Finds the assets folder and turns relative resource names into files below it. The root is
 * worked out on first use and kept until SetRoot replaces it. Find and List both check the name
 * before joining it to the root, and List returns names without their extension, ready to be
 * passed to Find with the same one.
 */
#include "engine/platform/resources.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace engine {
namespace {
std::filesystem::path g_root;

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path DefaultRoot() {
  // The environment variable wins over the search and is taken as given, with no check that the
  // folder exists.
  if (const char* env = std::getenv("BEELINE_ASSETS"); env && *env) return env;
  std::error_code ec;
  // Climbs from the program's folder until one holds assets/Scenes/Main.json: for
  // /opt/game/bin/app it tries /opt/game/bin, then /opt/game. The parent of "/" is "/" itself, so
  // without the break below the loop would not end.
  for (auto dir = ExecutableDir(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_regular_file(dir / "assets" / "Scenes" / "Main.json", ec)) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
#ifdef BEELINE_SOURCE_DIR
  return std::filesystem::path(BEELINE_SOURCE_DIR) / "assets";
#else
  return "assets";
#endif
}

// Resource paths come from authored data; they must stay inside the assets folder.
bool IsSafeRelative(std::string_view path) {
  // Joining an absolute path to the root would discard the root, hence the test for a leading
  // slash.
  if (path.empty() || path.front() == '/') return false;
  std::filesystem::path p{std::string(path)};
  // Compares whole components: "a/../b" is refused, while "a..b" is an ordinary name.
  for (auto& part : p)
    if (part == "..") return false;
  return path.find('\0') == std::string_view::npos;
}
}  // namespace

std::filesystem::path Resources::Root() {
  if (g_root.empty()) g_root = DefaultRoot();
  return g_root;
}
void Resources::SetRoot(std::filesystem::path root) {
  g_root = std::move(root);
  // What was cached came from the old root and must not be served for the new one.
  ClearCache();
}

std::optional<std::filesystem::path> Resources::Find(std::string_view path, std::string_view extension) {
  if (!IsSafeRelative(path)) return std::nullopt;
  auto file = Root() / std::string(path);
  // Appends to the name with no separator, so the extension brings its own dot: "Scenes/Main" and
  // ".json" give "Scenes/Main.json".
  file += std::string(extension);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return file;
  return std::nullopt;
}

std::vector<std::string> Resources::List(std::string_view folder, std::string_view extension) {
  std::vector<std::string> out;
  // An empty folder is allowed here, unlike in Find, and lists the root itself.
  if (!folder.empty() && !IsSafeRelative(folder)) return out;
  std::error_code ec;
  auto dir = Root() / std::string(folder);
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != extension) continue;
    std::string rel = std::string(folder);
    if (!rel.empty() && rel.back() != '/') rel += '/';
    out.push_back(rel + it->path().stem().string());
  }
  // Directory order is unspecified; sorting gives the same list on every machine.
  std::sort(out.begin(), out.end());
  return out;
}

std::map<Resources::Key, std::shared_ptr<const void>>& Resources::Cache() {
  static std::map<Key, std::shared_ptr<const void>> cache;
  return cache;
}

std::mutex& Resources::CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace engine
