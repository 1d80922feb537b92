/*
 * Keeps coins and looks as text entries of the main save and reads them afresh on each call, so
 * there is no second copy to fall out of step. Coins repairs a bad count as it reads, and Add and
 * Buy rely on that for a count already in range. Add and GiveNextLook change memory only, while
 * Wear and Buy also write the file.
 */
#include "game/save/wallet.h"

#include <algorithm>
#include <string>

#include "engine/platform/log.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"

namespace Base {
namespace {
// These keys must exist in the main save's cluster, because SetData ignores a name it does not
// know.
constexpr std::string_view kOwnedLooks = "OwnedLooks";
constexpr std::string_view kWornLook = "WornLook";

SaveObject* MainSave() {
  // Asked first because Registry throws when there is none, while the wallet is meant to read as
  // empty then.
  if (!SaveSystem::HasRegistry()) return nullptr;
  return SaveSystem::Registry().GetSaveObject(Enum_Saves::MainSave);
}

// A count as the wallet keeps it: text that is not a whole number reads as 0, one out of
// range as the nearer end of [0, kMaxCoins].
std::int32_t ClampedCount(const std::string& text) {
  // "2000000000" fits 32 bits and is clamped here. "99999999999" does not parse, so the digit
  // check below tells a huge count (kMaxCoins) from plain text (0); with a minus sign it gives 0.
  if (auto value = SaveSystem::ParseInt(text)) return std::clamp(*value, 0, Wallet::kMaxCoins);
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  const bool allDigits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  return allDigits && !negative ? Wallet::kMaxCoins : 0;
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // Text ending in a comma runs one more round with an empty piece, which is skipped. "A,,B,A"
  // gives A and B.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string name = text.substr(start, comma - start);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}
}  // namespace

std::int32_t Wallet::Coins() {
  SaveObject* save = MainSave();
  if (!save) return 0;
  auto text = save->GetData(Enum_MainSave::PlayerCoin);
  if (!text) return 0;
  // A count in range returns untouched; anything else is replaced in memory below, so this read
  // can also write.
  if (auto stored = SaveSystem::ParseInt(*text); stored && *stored >= 0 && *stored <= kMaxCoins) return *stored;
  // Kept clamped from now on, so this is said once and the next save writes it right.
  const std::int32_t coins = ClampedCount(*text);
  engine::Log::Warning("The wallet of the save " + save->SaveName + " held \"" + *text + "\", not a count from 0 to " +
                       std::to_string(kMaxCoins) + "; it holds " + std::to_string(coins));
  save->SetData(Enum_MainSave::PlayerCoin, coins);
  return coins;
}

std::int32_t Wallet::Add(std::int32_t coins) {
  const std::int32_t held = Coins();
  if (coins <= 0) return held;
  // Compares with the room left because held + coins could overflow 32 bits. Holding 999,999,990
  // and adding 20, only 9 fit, so the sum is kMaxCoins.
  const std::int32_t sum = coins > kMaxCoins - held ? kMaxCoins : held + coins;
  if (SaveObject* save = MainSave()) save->SetData(Enum_MainSave::PlayerCoin, sum);
  // Read back from the save, so the result is what was really kept: 0 when there is no save.
  return Coins();
}

std::vector<std::string> Wallet::OwnedLooks() {
  // The default look is put in by hand and skipped in the stored text, so it appears once and is
  // owned even without a save.
  std::vector<std::string> owned{std::string(kDefaultLook)};
  if (SaveObject* save = MainSave())
    if (auto text = save->GetData(kOwnedLooks))
      for (auto& name : SplitNames(*text))
        if (name != kDefaultLook) owned.push_back(std::move(name));
  return owned;
}

bool Wallet::Owns(std::string_view look) {
  const auto owned = OwnedLooks();
  return std::find(owned.begin(), owned.end(), look) != owned.end();
}

std::string Wallet::WornLook(const std::vector<std::string>& known) {
  SaveObject* save = MainSave();
  if (!save) return std::string(kDefaultLook);
  auto worn = save->GetData(kWornLook);
  if (!worn || worn->empty()) return std::string(kDefaultLook);
  // The stored name is not rewritten, so it counts again once it is both known and owned.
  if (std::find(known.begin(), known.end(), *worn) == known.end() || !Owns(*worn)) return std::string(kDefaultLook);
  return *worn;
}

bool Wallet::Wear(std::string_view look) {
  SaveObject* save = MainSave();
  if (!save || !Owns(look)) return false;
  save->SetData(kWornLook, std::string(look));
  // Counted before the write, since the look in memory has changed even if the file cannot be
  // written.
  ++lookChanges_;
  return SaveMain();
}

Wallet::Purchase Wallet::Buy(std::string_view look, std::int32_t price) {
  SaveObject* save = MainSave();
  // A missing entry would swallow its SetData, taking coins without giving the look or the
  // reverse, so both must exist before anything changes.
  if (!save || !save->GetData(Enum_MainSave::PlayerCoin) || !save->GetData(kOwnedLooks)) return Purchase::NotSaved;
  if (Owns(look)) return Purchase::AlreadyOwned;
  const std::int32_t held = Coins();
  // A negative price would add coins. A price equal to the count is allowed and leaves 0.
  if (price < 0 || price > held) return Purchase::TooDear;
  // The raw text is kept so that a failed write can put back exactly what was there.
  const std::string ownedBefore = *save->GetData(kOwnedLooks);
  const std::string wornBefore = save->GetData(kWornLook).value_or("");
  auto owned = SplitNames(ownedBefore);
  owned.emplace_back(look);
  save->SetData(Enum_MainSave::PlayerCoin, held - price);
  save->SetData(kOwnedLooks, JoinNames(owned));
  save->SetData(kWornLook, std::string(look));
  if (SaveMain()) {
    ++lookChanges_;
    return Purchase::Bought;
  }
  // SaveThisData leaves the old file untouched on failure, so only memory needs undoing. The count
  // restored is the one Coins returned, already clamped.
  save->SetData(Enum_MainSave::PlayerCoin, held);
  save->SetData(kOwnedLooks, ownedBefore);
  save->SetData(kWornLook, wornBefore);
  return Purchase::NotSaved;
}

std::optional<std::string> Wallet::GiveNextLook(const std::vector<std::string>& order) {
  SaveObject* save = MainSave();
  if (!save) return std::nullopt;
  const auto owned = OwnedLooks();
  for (const auto& look : order) {
    // The entry is joined by commas, so such a name would read back as two looks or none.
    if (look.empty() || look.find(',') != std::string::npos) continue;
    if (std::find(owned.begin(), owned.end(), look) != owned.end()) continue;
    // Starts from the stored text rather than `owned`, which has the default look added in front.
    auto kept = SplitNames(save->GetData(kOwnedLooks).value_or(""));
    kept.push_back(look);
    save->SetData(kOwnedLooks, JoinNames(kept));
    return look;
  }
  return std::nullopt;
}

bool Wallet::SaveMain() {
  SaveObject* save = MainSave();
  // Writes the whole main save, so coins from an earlier Add reach the file too.
  return save && save->SaveThisData();
}

}  // namespace Base
