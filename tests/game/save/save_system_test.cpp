#include "game/save/save_system.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/save/save_data.h"
#include "game/save/save_enums.h"
#include "game/save/save_system_editor.h"
#include "save_test_support.h"

using namespace save_test;
using Base::SaveSystem;
using engine::LogLevel;

namespace {
// One run of the game as far as stored data goes: a registry built from the assets and
// their files, handed to SaveSystem as the game manager hands in its own.
struct GameRun {
  std::unique_ptr<Base::SaveSystemEditor> registry = std::make_unique<Base::SaveSystemEditor>();
  GameRun() { SaveSystem::UseRegistry(registry.get()); }
  ~GameRun() { SaveSystem::ReleaseRegistry(registry.get()); }
};

struct SaveSystemTest : SaveTest {};

std::string Asset(const std::string& name, const std::string& entries) {
  return R"({"SaveName":")" + name + R"(","SaveCluster":[)" + entries + "]}";
}
}  // namespace

TEST_F(SaveSystemTest, GetDataInt_AfterSetData_HoldsBeforeAndAfterASaveAndInTheNextRun) {
  {
    GameRun run;
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 7);
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 7);
    EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), "7");
    EXPECT_TRUE(run.registry->SaveAllData());
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 7);
  }
  EXPECT_THROW(SaveSystem::Registry(), std::logic_error);
  GameRun next;
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 7);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 0);
}

TEST_F(SaveSystemTest, WriteToAnEntryTheSaveLacks_ChangesNothing) {
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin, 5);
  EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin), std::nullopt);
  EXPECT_EQ(SaveSystem::GetDataObject(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin), std::nullopt);
  EXPECT_EQ(run.registry->GetSaveObject(Enum_Saves::MainSave)->SaveCluster.size(), 4u);
}

TEST_F(SaveSystemTest, GetDataString_OfTheEmptyText_GivesNothing) {
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, "");
  EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), std::nullopt);
  EXPECT_EQ(SaveSystem::GetDataObject(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), std::nullopt);
}

TEST_F(SaveSystemTest, NumbersThatCannotBeRead_GiveZeroAndAreLogged) {
  GameRun run;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string save;
    std::string entry;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"missing entry", [] {}, "MainSave", "PlayerCoin", "has no entry PlayerCoin"},
      {"empty text", [] { SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, ""); }, "MainSave",
       "PlayerLevel", "not a number"},
      {"words", [] { SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, "three"); }, "MainSave",
       "PlayerLevel", "not a number"},
      {"unregistered save", [] {}, "WillBeDeleted", "PlayerLevel", "no save named WillBeDeleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    logs.clear();
    EXPECT_EQ(SaveSystem::GetDataInt(c.save, c.entry), 0);
    EXPECT_TRUE(Logged(LogLevel::Warning, c.logged));
    logs.clear();
    EXPECT_EQ(SaveSystem::GetDataFloat(c.save, c.entry), 0.0f);
    EXPECT_TRUE(Logged(LogLevel::Warning, c.logged));
  }
}

TEST_F(SaveSystemTest, StoredText_IsParsedAsTheGameWritesIt) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> integer;
    std::optional<float> real;
  };
  const std::vector<Case> cases = {
      {"12", 12, 12.0f},
      {" -3\n", -3, -3.0f},
      {"+7", 7, 7.0f},
      {"2147483647", 2147483647, 2147483647.0f},
      {"2147483648", std::nullopt, 2147483648.0f},
      {"0.25", std::nullopt, 0.25f},
      {"1e3", std::nullopt, 1000.0f},
      {"0x10", std::nullopt, std::nullopt},
      {"7 7", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveSystem::ParseInt(c.text), c.integer) << c.text;
    EXPECT_EQ(SaveSystem::ParseFloat(c.text), c.real) << c.text;
  }
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, 0.1f);
  EXPECT_EQ(SaveSystem::GetDataFloat(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), 0.1f);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, 12);
  EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), "12");
}

TEST_F(SaveSystemTest, FirstRun_CreatesOneFilePerSaveAsset) {
  UseSaveAssets({{"MainSave", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"0"})")},
                 {"Trash", Asset("WillBeDeleted", R"({"Name":"Junk","Value":"1"})")}});
  GameRun run;
  EXPECT_TRUE(fs::exists(SaveFilePath("MainSave")));
  EXPECT_TRUE(fs::exists(SaveFilePath("WillBeDeleted")));
  EXPECT_EQ(std::distance(fs::directory_iterator(data / "Saves"), fs::directory_iterator()), 2);
  ASSERT_EQ(run.registry->SaveObjects().size(), 2u);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::WillBeDeleted, "Junk"), 1);
}

TEST_F(SaveSystemTest, SaveNamedLikeAnother_IsRefusedAndNeverOverwritesItsFile) {
  UseSaveAssets({{"A", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"0"})")},
                 {"B", Asset("WillBeDeleted", R"({"Name":"PlayerLevel","Value":"0"})")}});
  // The second save's file renames it to the first's name.
  WriteBytes(SaveFilePath("WillBeDeleted"),
             engine::SingleStringStream::Write(R"({"SaveName":"MainSave","SaveCluster":[{"Name":"PlayerLevel","Value":"9"}]})"));
  GameRun run;
  EXPECT_TRUE(Logged(LogLevel::Error, "like an earlier one"));
  ASSERT_EQ(run.registry->SaveObjects().size(), 1u);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 0);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 2);
  EXPECT_TRUE(run.registry->SaveAllData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson("MainSave"))["SaveCluster"][0]["Value"], "2");
  EXPECT_NE(SaveFileJson("WillBeDeleted").find("\"9\""), std::string::npos);
}

TEST_F(SaveSystemTest, DamagedMainSaveAtStart_DoesNotStopTheGame) {
  WriteBytes(SaveFilePath(), "not a save");
  {
    GameRun run;
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 0);
    EXPECT_TRUE(fs::exists(SaveFilePath().string() + ".damaged-1"));
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 3);
    EXPECT_TRUE(run.registry->SaveAllData());
  }
  GameRun next;
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 3);
}

TEST_F(SaveSystemTest, SaveSystemStrapping_KeepsTheLoadedSaves) {
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 7);
  auto* before = run.registry->GetSaveObject(Enum_Saves::MainSave);
  auto refreshed = run.registry->SaveSystemStrapping();
  EXPECT_TRUE(refreshed.IsCompleted());
  EXPECT_EQ(run.registry->SaveObjects(), std::vector<Base::SaveObject*>{before});
  EXPECT_TRUE(run.registry->SaveAllData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"][2]["Value"], "7");
}

TEST_F(SaveSystemTest, AccessBeforeAnyGameManager_IsAnError) {
  EXPECT_THROW(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), std::logic_error);
  EXPECT_THROW(SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 1), std::logic_error);
}

TEST_F(SaveSystemTest, SaveData_ReadsZeroForAbsentKeysAndPrepareStoresOnlyMissingOnes) {
  Base::SaveData prefs;
  EXPECT_EQ(prefs.PlayerLevel(), 0);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("PlayerLevel"));
  prefs.GameFinished(5);
  prefs.PrepareSaveSystem();
  for (const char* key : {"GameFinished", "PlayerLevel", "TutorialPlayed", "PreviewLevel"})
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(key)) << key;
  EXPECT_EQ(prefs.GameFinished(), 5);
  EXPECT_EQ(prefs.PreviewLevel(), 0);
  prefs.PrepareSaveSystem();
  EXPECT_EQ(prefs.GameFinished(), 5);
  // These keys are not the main save's.
  EXPECT_FALSE(fs::exists(data / "Saves"));
}
