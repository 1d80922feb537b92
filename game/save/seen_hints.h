#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Base {

// The first-time hints the player has been shown, kept in the main save's SeenHints entry
// (the kinds' names joined by commas, in the order they were seen). Everything goes
// through the save registry in use (SaveSystem); without one nothing counts as seen and
// nothing is kept.
class SeenHints {
 public:
  static constexpr std::string_view kEntry = "SeenHints";

  // Whether the hint of `kind` was already shown to this player.
  static bool Seen(std::string_view kind);
  // Keeps room in the save's entry for `kind` (not yet seen), so that marking it seen in
  // a level's frame allocates nothing: called when the level is built.
  static void Prepare(std::string_view kind);
  // Notes it as shown. Kept in memory until the registry next saves (at the level's end
  // or when the game closes), so the play's frames write no file. A name that is empty
  // or holds a comma is not a kind and is not kept.
  static void MarkSeen(std::string_view kind);
  static std::vector<std::string> All();
};

}  // namespace Base
