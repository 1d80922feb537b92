#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

// Built-in resources: the files under the assets folder, addressed by a path relative
// to it without extension ("Levels/MainLevels/Level01", "SaveAssets/MainSave").
//
// A resource type T is loadable when ResourceTraits<T> is specialised with
//   static constexpr const char* kExtension;          // ".json"
//   static std::shared_ptr<T> Load(const std::filesystem::path& file, std::string_view path);
// Load may throw; the error propagates to the caller of Resources::Load. Loaded
// resources are cached by type and path until ClearCache(). Loading may run on more
// than one thread at once (levels are checked beside the main thread): the cache is
// locked only around its lookups, so a resource loading others does not hold it, and
// of two threads loading one resource at once both get the copy cached first.
template <class T>
struct ResourceTraits;

class Resources {
 public:
  // The assets folder: $BEELINE_ASSETS, else "assets" beside the program or one of its
  // parents, else the source tree's assets folder.
  static std::filesystem::path Root();
  static void SetRoot(std::filesystem::path root);  // empty restores the default

  // The file for `path` with `extension`, if it exists.
  static std::optional<std::filesystem::path> Find(std::string_view path, std::string_view extension);
  // Resource paths of the files with `extension` directly inside `folder`, sorted by name.
  static std::vector<std::string> List(std::string_view folder, std::string_view extension);

  template <class T>
  static std::shared_ptr<const T> Load(std::string_view path) {
    auto key = std::make_pair(std::type_index(typeid(T)), std::string(path));
    {
      std::lock_guard<std::mutex> lock(CacheMutex());
      auto& cache = Cache();
      if (auto it = cache.find(key); it != cache.end()) return std::static_pointer_cast<const T>(it->second);
    }
    auto file = Find(path, ResourceTraits<T>::kExtension);
    if (!file) return nullptr;
    std::shared_ptr<const T> loaded = ResourceTraits<T>::Load(*file, path);
    std::lock_guard<std::mutex> lock(CacheMutex());
    return std::static_pointer_cast<const T>(Cache().try_emplace(std::move(key), std::move(loaded)).first->second);
  }

  // Every resource of type T directly inside `folder`, sorted by name.
  template <class T>
  static std::vector<std::pair<std::string, std::shared_ptr<const T>>> LoadAll(std::string_view folder) {
    std::vector<std::pair<std::string, std::shared_ptr<const T>>> out;
    for (auto& path : List(folder, ResourceTraits<T>::kExtension))
      if (auto r = Load<T>(path)) out.emplace_back(path, std::move(r));
    return out;
  }

  static void ClearCache() {
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache().clear();
  }

 private:
  using Key = std::pair<std::type_index, std::string>;
  static std::map<Key, std::shared_ptr<const void>>& Cache();
  static std::mutex& CacheMutex();
};

}  // namespace engine
