#pragma once
#include <string>
#include <string_view>

namespace engine {

// Stored preferences: keys to integers, kept in "prefs.json" in the persistent data
// folder. The file is read on first use and written atomically by Save() (and by every
// Set, so nothing is lost on a crash). A damaged file is kept aside and ignored.
class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();

  // Forgets what was read, so the next access reads the file of the current data
  // folder again (tests switch data folders between cases).
  static void Reload();
};

}  // namespace engine
