#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base {

// The player's coins and bee looks, kept in the main save: the coins in its PlayerCoin
// entry, the looks bought in OwnedLooks (names joined by commas) and the one worn in
// WornLook. Everything goes through the save registry in use (SaveSystem); without one
// the wallet is empty and nothing is kept.
//
// A stored count that is not a number in [0, kMaxCoins] (a tampered or damaged file) is
// clamped into that range when it is first read, said once in the log, and the clamped
// count is what the next save writes.
class Wallet {
 public:
  static constexpr std::int32_t kMaxCoins = 999'999'999;
  static constexpr std::string_view kDefaultLook = "Classic";

  // The coins held now.
  static std::int32_t Coins();
  // Adds the coins of a level won (a count below 1 adds nothing; the sum stops at
  // kMaxCoins) and returns the new count. Kept in memory until the registry next saves.
  static std::int32_t Add(std::int32_t coins);

  // The looks owned, the free default always among them, in the order they were bought.
  static std::vector<std::string> OwnedLooks();
  static bool Owns(std::string_view look);
  // The look worn. A stored name that is not one of `known` (a look that no longer
  // exists) or not owned reads as the default look.
  static std::string WornLook(const std::vector<std::string>& known);
  // Wears an owned look and saves; false (nothing changed) for a look not owned.
  static bool Wear(std::string_view look);

  enum class Purchase { Bought, AlreadyOwned, TooDear, NotSaved };
  // Takes `price` coins and gives `look` (worn from now on) in one write of the main
  // save: the file holds both changes or neither. A purchase that could not be saved is
  // undone in memory too, so the coins are never lost to it.
  static Purchase Buy(std::string_view look, std::int32_t price);
  // The reward at a world's end: gives the first of `order` (the shop's order) not yet
  // owned and returns its name; nothing when every one is owned or there is no save. Kept
  // in memory beside the coins of the same level, which the registry's next save writes
  // with it. The look worn stays as it is.
  static std::optional<std::string> GiveNextLook(const std::vector<std::string>& order);
  // Counts the changes of the worn look in this run, for what dresses the bee.
  static std::uint64_t LookChanges() { return lookChanges_; }

 private:
  static bool SaveMain();
  static inline std::uint64_t lookChanges_ = 0;
};

}  // namespace Base
