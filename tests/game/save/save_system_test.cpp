/*
 * Runs the save system end to end against real files in a temporary folder that is new for each
 * test. A GameRun builds a registry from the save assets plus the files on disk, and the static
 * SaveSystem calls work through that registry until the GameRun leaves scope. SetData changes
 * memory only and SaveAllData carries it to disk, so a restart is played by closing one GameRun
 * and opening another on the same folder. Failures are injected through FaultyFileOps or prepared
 * as files, links and locks before the run starts.
 */
#include "game/save/save_system.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/faulty_file_ops.h"
#include "game/save/save_data.h"
#include "game/save/save_enums.h"
#include "game/save/save_system_editor.h"
#include "save_test_support.h"

using namespace save_test;
using Base::SaveSystem;
using engine::LogLevel;

namespace {
struct SaveSystemTest : SaveTest {};

// Both arguments are pasted into the JSON unescaped: the name must hold no quotes, and the entries
// must be complete JSON objects separated by commas.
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
    // Without this call the 7 would end with the run, and the next one would read the file's "0".
    EXPECT_TRUE(run.registry->SaveAllData());
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 7);
  }
  // The first GameRun has released its registry by now, so the 7 read below can only have come
  // from the file.
  EXPECT_THROW(SaveSystem::Registry(), std::logic_error);
  GameRun next;
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 7);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 0);
}

TEST_F(SaveSystemTest, WriteToAnEntryTheSaveLacks_ChangesNothing) {
  // Four entries, with PlayerCoin left out. The size check at the end shows that SetData on an
  // unknown entry does not append a fifth.
  UseSaveAssets({{"MainSave", Asset("MainSave", R"({"Name":"TutorialPlayed","Value":"0"},{"Name":"GameFinished","Value":"0"},)"
                                                 R"({"Name":"PlayerLevel","Value":"0"},{"Name":"PreviewLevel","Value":"0"})")}});
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin, 5);
  EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin), std::nullopt);
  EXPECT_EQ(SaveSystem::GetDataObject(Enum_Saves::MainSave, Enum_MainSave::PlayerCoin), std::nullopt);
  EXPECT_EQ(run.registry->GetSaveObject(Enum_Saves::MainSave)->SaveCluster.size(), 4u);
}

TEST_F(SaveSystemTest, GetDataString_OfTheEmptyText_GivesNothing) {
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, "");
  // A stored empty text and a missing entry look the same to callers: both give nullopt.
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
  // The cases run in order on one registry, so PlayerLevel holds "" after the second case and
  // "three" after the third. A new case must arrange its own value rather than count on the
  // authored "0".
  const std::vector<Case> cases = {
      {"missing entry", [] {}, "MainSave", "NoSuchEntry", "has no entry NoSuchEntry"},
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
    // Cleared again between the two getters, or the warning from GetDataInt would satisfy the
    // check meant for GetDataFloat.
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
  // White space around the number and a single sign are accepted; hex, inner spaces and a double
  // sign are not. 2147483648 is one past the int32 maximum, so it has no integer value but still
  // reads as a float. "1e3" is a float only, although its value is whole. 2147483647 rounds to
  // 2147483648 as a float, so those two rows expect the same real value.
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
  // An exact comparison: the text SetData stores must carry enough digits for 0.1f to come back as
  // the same float, not merely a close one.
  EXPECT_EQ(SaveSystem::GetDataFloat(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), 0.1f);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, 12);
  EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel), "12");
}

TEST_F(SaveSystemTest, FirstRun_CreatesOneFilePerSaveAsset) {
  // The second asset's file is called Trash but its SaveName is WillBeDeleted. The save file takes
  // its name from SaveName, as the checks below show.
  UseSaveAssets({{"MainSave", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"0"})")},
                 {"Trash", Asset("WillBeDeleted", R"({"Name":"Junk","Value":"1"})")}});
  GameRun run;
  EXPECT_TRUE(fs::exists(SaveFilePath("MainSave")));
  EXPECT_TRUE(fs::exists(SaveFilePath("WillBeDeleted")));
  // Counting the folder's entries also catches a stray Trash.save or a leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(data / "Saves"), fs::directory_iterator()), 2);
  ASSERT_EQ(run.registry->SaveObjects().size(), 2u);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::WillBeDeleted, "Junk"), 1);
}

TEST_F(SaveSystemTest, SaveNamedLikeAnother_IsRefusedAndNeverOverwritesItsFile) {
  // The values differ so that the survivor can be told apart: reading 0 below means A was kept,
  // while 9 would mean B had replaced it or its file.
  UseSaveAssets({{"A", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"0"})")},
                 {"B", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"9"})")}});
  GameRun run;
  EXPECT_TRUE(Logged(LogLevel::Error, "like an earlier one"));
  ASSERT_EQ(run.registry->SaveObjects().size(), 1u);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 0);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 2);
  EXPECT_TRUE(run.registry->SaveAllData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson("MainSave"))["SaveCluster"][0]["Value"], "2");
}

// A file written before an entry was added: the entry starts from its authored value
// and, once set, is stored like the others.
TEST_F(SaveSystemTest, OlderFileWithoutAnEntry_KeepsItsProgress_AndStoresTheNewEntryAcrossARestart) {
  // The file holds one entry of the nine. Loading lays it over the authored save, so
  // TutorialPlayed reads 1 from the file while PlayerLevel reads "0" from the asset and can be
  // set.
  WriteBytes(SaveFilePath(), engine::SingleStringStream::Write(
                                 R"({"SaveName":"MainSave","SaveCluster":[{"Name":"TutorialPlayed","Value":"1"}]})"));
  {
    GameRun run;
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 1);
    EXPECT_EQ(SaveSystem::GetDataString(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), "0");
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 3);
    EXPECT_TRUE(run.registry->SaveAllData());
  }
  GameRun next;
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 3);
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 1);
  // Saving writes the merged cluster, so the file grows from one entry to all nine.
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"].size(), kAuthoredMainSaveEntries);
}

// The file's name says which save it is; the name written inside (a copy renamed, an
// older name) is reported and the progress stays with the save.
TEST_F(SaveSystemTest, FileCallingItselfByAnotherName_StaysWithItsSave_AcrossARestart) {
  WriteBytes(SaveFilePath(), engine::SingleStringStream::Write(
                                 R"({"SaveName":"OldMainSave","SaveCluster":[{"Name":"PlayerLevel","Value":"4"}]})"));
  {
    GameRun run;
    EXPECT_TRUE(Logged(LogLevel::Warning, "calls itself \"OldMainSave\""));
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 4);
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 5);
    EXPECT_TRUE(run.registry->SaveAllData());
  }
  // Drops the first run's warning, so the last check speaks for the second run alone. By then
  // saving has rewritten the inner name as MainSave.
  logs.clear();
  GameRun next;
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 5);
  EXPECT_FALSE(fs::exists(SaveFilePath("OldMainSave")));
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveName"], "MainSave");
  EXPECT_FALSE(Logged(LogLevel::Warning, "calls itself"));
}

// One failed write must not cost the other saves theirs, nor the later saves.
TEST_F(SaveSystemTest, AfterOneSaveFails_TheOthersAreStillWritten_AndALaterSaveSucceeds) {
  UseSaveAssets({{"A", Asset("MainSave", R"({"Name":"PlayerLevel","Value":"0"})")},
                 {"B", Asset("WillBeDeleted", R"({"Name":"Junk","Value":"0"})")}});
  GameRun run;
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 6);
  SaveSystem::SetData(Enum_Saves::WillBeDeleted, "Junk", 7);
  test_support::FaultyFileOps ops;
  // The hook returns the errno to fail with, or 0 to let the call through. It looks for the name
  // anywhere in the path, so a write to a temporary file named after the save fails as well.
  ops.failWith = [](const test_support::FaultyFileOps::Call& c) {
    return c.op == "write" && c.path.find("MainSave.save") != std::string::npos ? ENOSPC : 0;
  };
  {
    // The faults last only as long as this object, so the SaveAllData after the block reaches the
    // real disk again.
    test_support::UsingFileOps use(ops);
    EXPECT_FALSE(run.registry->SaveAllData());
  }
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson("WillBeDeleted"))["SaveCluster"][0]["Value"], "7");
  // Still the "0" written when the registry first created the file: a failed write leaves the
  // previous contents whole.
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson("MainSave"))["SaveCluster"][0]["Value"], "0");
  // No new SetData is needed, because the 6 stayed in memory after the failed attempt.
  EXPECT_TRUE(run.registry->SaveAllData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson("MainSave"))["SaveCluster"][0]["Value"], "6");
}

// A save the player cannot open now (permissions) still holds their progress: it is
// neither kept aside as damaged nor written over by the reset values.
TEST_F(SaveSystemTest, SaveThatCannotBeOpened_IsLeftAsItIs_AndNotSavedOverInThatRun) {
  {
    GameRun run;
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 4);
    ASSERT_TRUE(run.registry->SaveAllData());
  }
  // Kept byte for byte, so the comparison at the end would notice even a rewrite with equal
  // values.
  const std::string stored = ReadBytes(SaveFilePath());
  test_support::FaultyFileOps ops;
  ops.failWith = [](const test_support::FaultyFileOps::Call& c) {
    return c.op == "open" && c.path.ends_with("MainSave.save") ? EACCES : 0;
  };
  {
    test_support::UsingFileOps use(ops);
    GameRun run;
    // The game still starts, on the authored 0 rather than the stored 4. This is the reset value
    // that must not reach the file.
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 0);
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 1);
    // The refusal holds for the whole run, so the second attempt fails like the first.
    EXPECT_FALSE(run.registry->SaveAllData());
    EXPECT_FALSE(run.registry->SaveAllData());
  }
  EXPECT_EQ(ReadBytes(SaveFilePath()), stored);
  EXPECT_FALSE(fs::exists(SaveFilePath().string() + ".damaged-1"));
  // Counts matching lines of any level. Two refused saves must give one message, so the player's
  // log is not filled by repeated saving.
  int said = 0;
  for (const auto& [level, message] : logs) said += message.find("not saved in this run") != std::string::npos;
  EXPECT_EQ(said, 1);
  GameRun later;  // readable again: the progress is there
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 4);
}

// Links planted in the data folder must not turn a save into a write elsewhere.
TEST_F(SaveSystemTest, LinksPlantedInTheSaveFolder_AreNeverWrittenThrough) {
  // A sibling of the data folder, not a child, so TearDown does not remove it and the test does so
  // itself at the end.
  const fs::path outside = data.string() + "-outside";
  fs::create_directories(outside);
  WriteBytes(outside / "target", "precious");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"a link at the old temporary name", [&] {
         fs::create_directories(data / "Saves");
         fs::create_symlink(outside / "target", SaveFilePath().string() + ".tmp");
       }},
      {"a save folder that is a link", [&] { fs::create_directory_symlink(outside, data / "Saves"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves a real Saves folder, which would make creating the directory link
    // fail. remove_all deletes a link itself and does not follow it, so the outside folder
    // survives this.
    fs::remove_all(data / "Saves");
    c.plant();
    {
      // The result of SaveAllData is ignored here: saving may succeed or be refused, as long as
      // nothing outside changes.
      GameRun run;
      SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 2);
      (void)run.registry->SaveAllData();
    }
    EXPECT_EQ(ReadBytes(outside / "target"), "precious");
    // The target's contents alone would not reveal a new file, such as a MainSave.save created
    // through the linked folder, so the names are compared too.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"target"}));
  }
  fs::remove_all(outside);
}

// A second copy of the game on the same folder reads the progress and plays, but
// writes, creates and moves nothing there.
TEST_F(SaveSystemTest, SecondCopyOnTheSameFolder_ChangesNoFile) {
  WriteBytes(SaveFilePath("Damaged"), "not a save, the first copy's to deal with");
  {
    GameRun run;
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 3);
    ASSERT_TRUE(run.registry->SaveAllData());
  }
  fs::remove(SaveFilePath());
  WriteBytes(SaveFilePath(), "damaged: the first copy keeps it aside, not the second");
  // flock ties the lock to this open descriptor and not to the process, so the test can play the
  // first copy while Claim, in the same process, is turned away. The lock is taken only after the
  // run above, which still had to write.
  const int firstCopy = ::open((data / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(firstCopy, LOCK_EX), 0);
  ASSERT_NE(engine::DataFolder::Claim().find("another copy"), std::string::npos);
  {
    GameRun run;
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 8);
    EXPECT_FALSE(run.registry->SaveAllData());
  }
  // TearDown makes no such call, so the claim is given up here, once the second copy's run is
  // over.
  engine::DataFolder::Release();
  ::close(firstCopy);
  EXPECT_EQ(ReadBytes(SaveFilePath()), "damaged: the first copy keeps it aside, not the second");
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(data / "Saves")) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order. The expected list also rules out a .damaged-1 copy and
  // temporary files.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Damaged.save", "MainSave.save"}));
}

TEST_F(SaveSystemTest, DamagedMainSaveAtStart_DoesNotStopTheGame) {
  WriteBytes(SaveFilePath(), "not a save");
  {
    GameRun run;
    EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), 0);
    // Unlike a file that cannot be opened, a damaged one is moved aside. That frees its name, so
    // this run may save again.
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
  // The address is kept to show below that strapping again returns the same object. A reloaded one
  // would have lost the unsaved 7.
  auto* before = run.registry->GetSaveObject(Enum_Saves::MainSave);
  auto refreshed = run.registry->SaveSystemStrapping();
  EXPECT_TRUE(refreshed.IsCompleted());
  EXPECT_EQ(run.registry->SaveObjects(), std::vector<Base::SaveObject*>{before});
  EXPECT_TRUE(run.registry->SaveAllData());
  // Index 2 is PlayerLevel in the authored order, after TutorialPlayed and GameFinished.
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"][2]["Value"], "7");
}

TEST_F(SaveSystemTest, AccessBeforeAnyGameManager_IsAnError) {
  // With no registry the getter throws instead of giving the logged 0 it gives for a missing
  // entry, so a call made too early cannot pass for a fresh save.
  EXPECT_THROW(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel), std::logic_error);
  EXPECT_THROW(SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 1), std::logic_error);
}

TEST_F(SaveSystemTest, SaveData_ReadsZeroForAbsentKeysAndPrepareStoresOnlyMissingOnes) {
  Base::SaveData prefs;
  EXPECT_EQ(prefs.PlayerLevel(), 0);
  // Reading an absent key gives 0 without storing it; PrepareSaveSystem is what creates the keys.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("PlayerLevel"));
  prefs.GameFinished(5);
  prefs.PrepareSaveSystem();
  for (const char* key : {"GameFinished", "PlayerLevel", "TutorialPlayed", "PreviewLevel"})
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(key)) << key;
  EXPECT_EQ(prefs.GameFinished(), 5);
  EXPECT_EQ(prefs.PreviewLevel(), 0);
  // A second call must leave the 5 alone too, so preparing at every start does not reset anything.
  prefs.PrepareSaveSystem();
  EXPECT_EQ(prefs.GameFinished(), 5);
  // These keys are not the main save's.
  EXPECT_FALSE(fs::exists(data / "Saves"));
}
