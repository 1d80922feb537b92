/*
 * Keeps the preferences in one process-wide map that the first access fills from the file. The
 * getters and setters reach it through Loaded, and a change hands the map to Persist, which writes
 * the whole file again. What loading found decides whether this run may write at all.
 */
#include "engine/platform/preferences.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/platform/application.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"

namespace engine {
namespace {
// A larger file is refused by the reader and then treated like a damaged one.
constexpr std::size_t kMaxPrefsBytes = 256 * 1024;

struct Store {
  bool loaded = false;
  bool mayWrite = true;
  bool failureSaid = false;  // the last write failed and said so
  // std::less<> lets find and count take a string_view without building a std::string.
  std::map<std::string, int, std::less<>> values;
};
Store& TheStore() {
  static Store store;
  return store;
}

std::filesystem::path PrefsPath() { return Application::PersistentDataPath() / "prefs.json"; }

Store& Loaded() {
  Store& s = TheStore();
  if (s.loaded) return s;
  // Set before reading, so a file that fails to load is not read and reported again at each
  // access.
  s.loaded = true;
  s.mayWrite = true;
  s.failureSaid = false;
  s.values.clear();
  const auto path = PrefsPath();
  auto text = ReadDataFileBounded(path, kMaxPrefsBytes);
  // No file is the normal first start: an empty map, writing allowed and nothing logged.
  if (!text && text.error().problem == ReadProblem::Missing) return s;
  std::string error = text ? std::string() : text.error().message;
  const bool unreachable =
      !text && (text.error().problem == ReadProblem::CannotOpen || text.error().problem == ReadProblem::Link);
  bool ok = false;
  if (text) {
    // With exceptions off, broken text gives a discarded value, which is no object, so it ends in
    // the same branch as valid JSON such as [1].
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_object()) {
      ok = true;
      for (auto& [key, value] : json.items()) {
        // Compared as long long because get<int> would narrow without notice: 2147483648 is
        // skipped instead of turning negative.
        if (value.is_number_integer() && value.get<long long>() >= INT32_MIN && value.get<long long>() <= INT32_MAX)
          s.values[key] = value.get<int>();
      }
    } else {
      error = path.string() + " is not a JSON object";
    }
  }
  if (!ok && unreachable) {
    // Settings the player cannot reach now are still theirs: left as they are and not
    // written over in this run. A link in their place is not followed.
    s.mayWrite = false;
    Log::System(LogLevel::Error, "Stored preferences cannot be opened (" + error + "); they are left as they are and not saved in this run");
  } else if (!ok && !DataFolder::CanWrite()) {
    Log::System(LogLevel::Error, "Stored preferences unreadable (" + error + "); starting empty");
  } else if (!ok) {
    // Moved away before a later save can replace it. An empty name in the message means the move
    // failed.
    auto aside = KeepDamagedFileAside(path);
    Log::System(LogLevel::Error, "Stored preferences unreadable (" + error + "); kept as " + aside.string() + ", starting empty");
  }
  return s;
}

void Persist(Store& s) {
  if (!s.mayWrite || !DataFolder::CanWrite()) return;
  // Starts as an object so that an empty map is written as {}; a default json value would be
  // written as null, which Loaded rejects.
  nlohmann::json json = nlohmann::json::object();
  for (auto& [key, value] : s.values) json[key] = value;
  if (auto problem = WriteFileAtomically(PrefsPath(), json.dump(4)); !problem) {
    s.failureSaid = false;
  } else if (!s.failureSaid) {
    // Every setting changed writes the file; a full disk is said once, not per change.
    s.failureSaid = true;
    Log::System(LogLevel::Error, "Cannot save preferences: " + *problem + "; said once until a save works again");
  }
}
}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  auto& s = Loaded();
  auto it = s.values.find(key);
  return it == s.values.end() ? defaultValue : it->second;
}
void PlayerPrefs::SetInt(std::string_view key, int value) {
  auto& s = Loaded();
  s.values[std::string(key)] = value;
  Persist(s);
}
bool PlayerPrefs::HasKey(std::string_view key) { return Loaded().values.count(key) > 0; }
void PlayerPrefs::DeleteKey(std::string_view key) {
  auto& s = Loaded();
  auto it = s.values.find(key);
  // An absent key changes nothing, so the file is not written.
  if (it == s.values.end()) return;
  s.values.erase(it);
  Persist(s);
}
void PlayerPrefs::DeleteAll() {
  auto& s = Loaded();
  s.values.clear();
  Persist(s);
}
void PlayerPrefs::Save() { Persist(Loaded()); }
// The old values stay in the map until the next access clears them, and nothing is saved here.
void PlayerPrefs::Reload() { TheStore().loaded = false; }

}  // namespace engine
