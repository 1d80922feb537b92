#include "game/save/wallet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "save_test_support.h"

using namespace save_test;
using Base::SaveSystem;
using Base::Wallet;
using engine::LogLevel;

namespace {
struct WalletTest : SaveTest {
  std::string StoredEntry(const std::string& name) const {
    const auto file = nlohmann::json::parse(SaveFileJson());
    for (const auto& entry : file["SaveCluster"])
      if (entry["Name"] == name) return entry["Value"];
    return "(none)";
  }
  int Warnings(const std::string& part) const { return Said(LogLevel::Warning, part); }
};
}  // namespace

// A file from before the wallet has no PlayerCoin: it keeps its progress and the wallet
// starts empty; coins added are kept across a restart.
TEST_F(WalletTest, Coins_AreKeptAcrossARestart_AndAnOlderFileStartsWithNone) {
  WriteMainSave(R"({"Name":"TutorialPlayed","Value":"1"},{"Name":"PlayerLevel","Value":"5"})");
  {
    GameRun run;
    EXPECT_EQ(Wallet::Coins(), 0);
    EXPECT_EQ(Wallet::Add(7), 7);
    EXPECT_EQ(Wallet::Add(0), 7);
    EXPECT_EQ(Wallet::Add(-3), 7) << "a negative count takes nothing";
    EXPECT_EQ(Wallet::Add(4), 11);
    ASSERT_TRUE(run.registry->SaveAllData());
  }
  GameRun next;
  EXPECT_EQ(Wallet::Coins(), 11);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 5);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 1);
  EXPECT_EQ(StoredEntry("PlayerCoin"), "11");
  EXPECT_EQ(Warnings("wallet"), 0);
}

TEST_F(WalletTest, Add_StopsAtTheLargestCount) {
  WriteMainSave(R"({"Name":"PlayerCoin","Value":")" + std::to_string(Wallet::kMaxCoins - 2) + R"("})");
  GameRun run;
  EXPECT_EQ(Wallet::Add(5), Wallet::kMaxCoins);
  EXPECT_EQ(Wallet::Add(Wallet::kMaxCoins), Wallet::kMaxCoins);
  EXPECT_EQ(Warnings("wallet"), 0);
}

// A wallet read from a tampered file is clamped, said once however often it is read,
// and written clamped at the next save.
TEST_F(WalletTest, TamperedWallet_IsClampedSaidOnceAndSavedClamped) {
  struct Case {
    const char* stored;
    std::int32_t coins;
  };
  const Case cases[] = {
      {"-5", 0},
      {"-99999999999", 0},
      {"lots", 0},
      {"", 0},
      {"12coins", 0},
      {"1000000000", Wallet::kMaxCoins},
      {"99999999999999", Wallet::kMaxCoins},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    logs.clear();
    WriteMainSave(R"({"Name":"PlayerLevel","Value":"3"},{"Name":"PlayerCoin","Value":")" + std::string(c.stored) + R"("})");
    {
      GameRun run;
      EXPECT_EQ(Wallet::Coins(), c.coins);
      EXPECT_EQ(Wallet::Coins(), c.coins);
      EXPECT_EQ(Wallet::Add(0), c.coins);
      EXPECT_EQ(Warnings("wallet"), 1);
      ASSERT_TRUE(run.registry->SaveAllData());
    }
    EXPECT_EQ(StoredEntry("PlayerCoin"), std::to_string(c.coins));
    EXPECT_EQ(StoredEntry("PlayerLevel"), "3");
    GameRun next;
    EXPECT_EQ(Wallet::Coins(), c.coins);
    EXPECT_EQ(Warnings("wallet"), 1) << "the clamped count is a good one";
  }
}

TEST_F(WalletTest, WithoutARegistry_TheWalletIsEmptyAndKeepsNothing) {
  EXPECT_EQ(Wallet::Coins(), 0);
  EXPECT_EQ(Wallet::Add(5), 0);
  EXPECT_EQ(Wallet::Buy("Meadow", 0), Wallet::Purchase::NotSaved);
  EXPECT_EQ(Wallet::WornLook({"Classic", "Meadow"}), "Classic");
}

// The reward of a world's end: the first look of the shop's order not owned, kept with
// the coins by the registry's next save; the look worn stays; nothing once all are owned.
TEST_F(WalletTest, GiveNextLook_GivesTheFirstNotOwned_KeptWithTheCoins) {
  const std::vector<std::string> order{"Classic", "Meadow", "Sunset", "Berry"};
  {
    GameRun run;
    Wallet::Add(200);
    ASSERT_EQ(Wallet::Buy("Meadow", 40), Wallet::Purchase::Bought);
    EXPECT_EQ(Wallet::GiveNextLook(order), std::optional<std::string>("Sunset"));
    EXPECT_EQ(Wallet::WornLook(order), "Meadow");
    Wallet::Add(7);  // the coins of the same level
    ASSERT_TRUE(run.registry->SaveAllData());
  }
  EXPECT_EQ(StoredEntry("OwnedLooks"), "Classic,Meadow,Sunset");
  EXPECT_EQ(StoredEntry("PlayerCoin"), "167");
  {
    GameRun run;
    EXPECT_TRUE(Wallet::Owns("Sunset"));
    EXPECT_EQ(Wallet::GiveNextLook(order), std::optional<std::string>("Berry"));
    EXPECT_EQ(Wallet::GiveNextLook(order), std::nullopt) << "every look is owned";
    EXPECT_EQ(Wallet::Coins(), 167);
  }
}
