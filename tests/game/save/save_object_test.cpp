/*
 * Runs SaveObject against a save file on disk and checks the file's bytes, the values in memory
 * and the log. A typical test gets an object from MainSave(), loads it, changes entries with
 * SetData and saves, then has a second object load the file as the next run would. Damaged files
 * are made by writing bytes straight to the save path, and failing system calls by a FaultyFileOps
 * that applies while a UsingFileOps is in scope. Log lines pile up in `logs`, so a test that
 * counts them, or expects none after an earlier error, clears it first.
 */
#include "game/save/save_object.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "game/save/save_enums.h"
#include "game/save/save_file.h"
#include "engine/platform/faulty_file_ops.h"
#include "save_test_support.h"

using namespace save_test;
using Base::SaveObject;
using engine::LogLevel;
using engine::SingleStringStream;

namespace {
struct SaveObjectTest : SaveTest {};

// The members go in verbatim, so the caller supplies quotes and commas. The stream wrapping is
// well formed, which leaves the members as the only thing a load can object to.
std::string WithMembers(const std::string& members) { return SingleStringStream::Write("{" + members + "}"); }
}  // namespace

TEST_F(SaveObjectTest, FirstRun_CreatesTheFolderAndAFileOfTheAuthoredValues) {
  // The folder must be absent here, or its presence after the load would not prove that the load
  // made it.
  ASSERT_FALSE(fs::exists(data / "Saves"));
  auto save = MainSave();
  save->LoadThisData();
  EXPECT_TRUE(fs::is_directory(data / "Saves"));
  // No save is called in this test: loading with no file present is what writes it.
  EXPECT_EQ(ReadBytes(SaveFilePath()), SingleStringStream::Write(kAuthoredMainSaveJson));
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "0");
  EXPECT_EQ(save->GetData(Enum_MainSave::TutorialPlayed), "0");
  // A missing file is the normal state of a first run, so it must not be logged as a fault.
  EXPECT_TRUE(logs.empty());
}

TEST_F(SaveObjectTest, SetDataThenSave_WritesTheTextAtTheEntrysPositionAndReadsBackNextRun) {
  auto save = MainSave();
  save->LoadThisData();
  // The number is kept as decimal text, so 3 is read back as "3".
  save->SetData(Enum_MainSave::PlayerLevel, 3);
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "3");
  ASSERT_TRUE(save->SaveThisData());

  auto file = nlohmann::json::parse(SaveFileJson());
  // PlayerLevel is the third authored entry, hence index 2. Comparing the whole entry also shows
  // that the value is stored as a JSON string and that the entry has no other members.
  EXPECT_EQ(file["SaveCluster"][2], (nlohmann::json{{"Name", "PlayerLevel"}, {"Value", "3"}}));
  EXPECT_EQ(file["SaveCluster"].size(), kAuthoredMainSaveEntries);

  // A new object starts with the authored "0", so the "3" it gives after loading can only come
  // from the file.
  auto nextRun = MainSave();
  nextRun->LoadThisData();
  EXPECT_EQ(nextRun->GetData("PlayerLevel"), "3");
}

// Setting an unknown name neither adds an entry nor spoils the next save: the file written
// afterwards has the same bytes as the one the load created.
TEST_F(SaveObjectTest, UnknownEntryName_GetGivesNothingAndSetChangesNothing) {
  auto save = MainSave();
  save->LoadThisData();
  const std::string before = ReadBytes(SaveFilePath());
  save->SetData("NoSuchEntry", 5);
  EXPECT_EQ(save->GetData("NoSuchEntry"), std::nullopt);
  EXPECT_EQ(save->SaveCluster.size(), kAuthoredMainSaveEntries);
  ASSERT_TRUE(save->SaveThisData());
  EXPECT_EQ(ReadBytes(SaveFilePath()), before);
}

TEST_F(SaveObjectTest, FileLackingAMember_KeepsTheAssetsValueForIt) {
  WriteBytes(SaveFilePath(), WithMembers(R"("SaveName":"MainSave","Created":true,"SaveCluster":[{"Name":"PlayerLevel","Value":"8"}])"));
  auto save = MainSave();
  // These two are set before the load, to values that differ from a plain default, so that a load
  // which reset the members the file lacks would be noticed.
  save->IsPermanent = true;  // as if authored so
  save->SaveEnumLocations = "authored";
  save->LoadThisData();
  EXPECT_TRUE(save->IsPermanent);
  EXPECT_TRUE(save->Created);
  EXPECT_EQ(save->SaveEnumLocations, "authored");
  EXPECT_EQ(save->GetData("PlayerLevel"), "8");
}

// An older file lacks the entries added since, a newer one has entries this build
// does not know: the authored entries keep their place, each with the stored value
// when the file has one, and the file's own entries are kept after them.
TEST_F(SaveObjectTest, FileWithOtherEntries_IsMergedWithTheAuthoredOnes) {
  WriteBytes(SaveFilePath(), WithMembers(R"("SaveCluster":[{"Name":"Coins","Value":"12"},{"Name":"PlayerLevel","Value":"2"}])"));
  auto save = MainSave();
  save->LoadThisData();
  // PlayerLevel takes the stored "2" but stays at index 2, although it comes second in the file.
  // Coins is not authored, so it follows the nine authored entries at index 9.
  EXPECT_EQ(save->SaveCluster, (std::vector<Base::DataHolder>{{"TutorialPlayed", "0"},
                                                              {"GameFinished", "0"},
                                                              {"PlayerLevel", "2"},
                                                              {"PreviewLevel", "0"},
                                                              {"PlayerCoin", "0"},
                                                              {"OwnedLooks", "Classic"},
                                                              {"WornLook", "Classic"},
                                                              {"LevelsWon", "0"},
                                                              {"SeenHints", ""},
                                                              {"Coins", "12"}}));
  EXPECT_EQ(save->SaveName, "MainSave");
  // Lookup by name has to cover the merged list: an entry only the file has as well as one the
  // file lacks.
  EXPECT_EQ(save->GetData("Coins"), "12");
  EXPECT_EQ(save->GetData("TutorialPlayed"), "0");
}

TEST_F(SaveObjectTest, FileMembersInAnyOrder_AreMatchedByName) {
  // The entry has Value ahead of Name, and "Unknown" matches no member of the object. Neither
  // counts as damage, so the log stays empty.
  WriteBytes(SaveFilePath(), WithMembers(R"("SaveEnumLocations":"x","SaveCluster":[{"Value":"6","Name":"PlayerLevel"}],)"
                                         R"("Created":true,"Unknown":[1,2],"IsPermanent":true,"SaveName":"MainSave")"));
  auto save = MainSave();
  save->LoadThisData();
  EXPECT_TRUE(save->IsPermanent);
  EXPECT_EQ(save->SaveEnumLocations, "x");
  EXPECT_EQ(save->GetData("PlayerLevel"), "6");
  EXPECT_TRUE(logs.empty());
}

// Deleting removes the file alone. The entries in memory keep their changes, so the next save
// writes the 4 and not the authored 0.
TEST_F(SaveObjectTest, DeleteThenSave_WritesTheValuesInMemoryNotTheAuthoredOnes) {
  auto save = MainSave();
  save->LoadThisData();
  save->SetData(Enum_MainSave::PlayerLevel, 4);
  save->DeleteThisData();
  EXPECT_FALSE(fs::exists(SaveFilePath()));
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "4");
  ASSERT_TRUE(save->SaveThisData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"][2]["Value"], "4");
}

TEST_F(SaveObjectTest, SaveOutsidePlay_RepairsEntryNamesAndRebuildsTheIndex) {
  auto save = MainSave();
  // The number in a replacement name is the entry's position, not a running count: the entries at
  // 0, 2 and 4 become EmptyData_0, EmptyData_2 and EmptyData_4. "Level2" loses its digit, "ab"
  // gets a suffix and "Fine" is left as it is.
  save->SaveCluster = {{"Lvl2", "a"}, {"Level2", "b"}, {"", "c"}, {"ab", "d"}, {"Null", "e"}, {"Fine", "f"}};
  ASSERT_TRUE(save->SaveThisDataOutsidePlay());
  std::vector<std::string> names;
  for (const auto& e : save->SaveCluster) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"EmptyData_0", "Level", "EmptyData_2", "ab_Completed_Part", "EmptyData_4", "Fine"}));
  EXPECT_EQ(save->CreateEnums(), names);
  // Values stay with their entries through the renaming: "b" was stored under "Level2" and is now
  // found under "Level".
  EXPECT_EQ(save->GetData("Level"), "b");
  EXPECT_EQ(save->GetData("EmptyData_2"), "c");
  auto file = nlohmann::json::parse(SaveFileJson());
  EXPECT_EQ(file["SaveCluster"][0]["Name"], "EmptyData_0");
}

TEST_F(SaveObjectTest, SaveOutsidePlay_WhenTwoNamesRepairToOne_WritesNothing) {
  auto save = MainSave();
  // The names differ as given and clash only once "Level2" has become "Level", so the check for
  // duplicates has to see the repaired names.
  save->SaveCluster = {{"Level2", "a"}, {"Level", "b"}};
  EXPECT_FALSE(save->SaveThisDataOutsidePlay());
  // Nothing was loaded in this test, so a file here could only have come from the refused save.
  EXPECT_FALSE(fs::exists(SaveFilePath()));
  EXPECT_TRUE(Logged(LogLevel::Error, "two entries named \"Level\""));
}

// A save is written to a temporary file that is renamed over the old one, so a crash
// before the rename leaves at most a stray temporary file next to a whole old file.
TEST_F(SaveObjectTest, InterruptedSave_LeavesTheOldFileWholeAndTheNextRunReadsIt) {
  auto save = MainSave();
  save->LoadThisData();
  save->SetData(Enum_MainSave::PlayerLevel, 5);
  ASSERT_TRUE(save->SaveThisData());
  const std::string good = ReadBytes(SaveFilePath());
  WriteBytes(SaveFilePath().string() + ".tmp", good.substr(0, good.size() / 2));  // the half-written new file

  auto nextRun = MainSave();
  nextRun->LoadThisData();
  EXPECT_EQ(nextRun->GetData(Enum_MainSave::PlayerLevel), "5");
  // The leftover temporary file must not block a later save either.
  nextRun->SetData(Enum_MainSave::PlayerLevel, 6);
  ASSERT_TRUE(nextRun->SaveThisData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"][2]["Value"], "6");
  EXPECT_TRUE(logs.empty());
}

TEST_F(SaveObjectTest, WriteThatFails_KeepsTheOldFileAndReportsIt) {
  auto save = MainSave();
  save->LoadThisData();
  const std::string before = ReadBytes(SaveFilePath());
  test_support::FaultyFileOps fullDisk;  // the temporary file cannot be written
  // failWith returns the errno a call should fail with, or 0 to let it through. Here each write
  // reports a full disk, while opening files and making folders still work.
  fullDisk.failWith = [](const test_support::FaultyFileOps::Call& c) { return c.op == "write" ? ENOSPC : 0; };
  save->SetData(Enum_MainSave::PlayerLevel, 9);
  {
    // The faulty operations apply until the closing brace, so the save further down meets a
    // working disk again.
    test_support::UsingFileOps use(fullDisk);
    EXPECT_FALSE(save->SaveThisData());
  }
  EXPECT_EQ(ReadBytes(SaveFilePath()), before);
  EXPECT_TRUE(Logged(LogLevel::Error, "could not be written"));

  // The failed save left the 9 in memory, so a plain retry writes it without another SetData.
  EXPECT_TRUE(save->SaveThisData());
  EXPECT_EQ(nlohmann::json::parse(SaveFileJson())["SaveCluster"][2]["Value"], "9");
}

TEST_F(SaveObjectTest, SaveFolderThatCannotBeMade_LeavesTheGameRunningOnTheAuthoredValues) {
  // A regular file already has the folder's name, so the folder cannot be created.
  WriteBytes(data / "Saves", "a file where the folder should be");
  auto save = MainSave();
  save->LoadThisData();
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "0");
  EXPECT_TRUE(Logged(LogLevel::Error, "could not be created"));
  // Entries can still be changed and read in memory; only the save reports failure.
  save->SetData(Enum_MainSave::PlayerLevel, 2);
  EXPECT_FALSE(save->SaveThisData());
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "2");
}

namespace {
// `what` labels a failing case in the test output, and `bytes` is the entire content of the save
// file.
struct DamagedCase {
  const char* what;
  std::string bytes;
};

// The cases go from damage in the stream around the text, through text that is not the expected
// JSON, to members with a wrong type or an unusable name. The spliced ones keep the opening bytes
// of a good file, so that the reader gets as far as the spot that is wrong.
std::vector<DamagedCase> DamagedFiles() {
  const std::string good = SingleStringStream::Write(kAuthoredMainSaveJson);
  // The padding alone is as long as the limit, so the name and braces around it push the file
  // over. The JSON is otherwise valid, which leaves size as the reason for refusal.
  std::string hugeText = "{\"SaveEnumLocations\":\"" + std::string(Base::SaveFile::kMaxFileBytes, 'x') + "\"}";
  return {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"foreign content", "PLAYERLEVEL=3\n"},
      {"absurd length prefix", good.substr(0, 22) + std::string("\xFF\xFF\xFF\xFF\x07", 5) + "{}\x0B"},
      {"length prefix beyond the file", good.substr(0, 22) + std::string("\xE8\x07", 2) + "{}\x0B"},
      {"root that is not a string", good.substr(0, 17) + std::string("\x0C\x02\x00\x00\x00\x00\x0B", 7)},
      {"text that is not JSON", SingleStringStream::Write("SaveName=MainSave")},
      {"JSON that is not an object", SingleStringStream::Write(R"(["MainSave"])")},
      {"member of the wrong type", WithMembers(R"("IsPermanent":"yes")")},
      {"entry of the wrong type", WithMembers(R"("SaveCluster":[{"Name":"PlayerLevel","Value":7}])")},
      {"two entries of one name", WithMembers(R"("SaveCluster":[{"Name":"A","Value":"1"},{"Name":"A","Value":"2"}])")},
      {"name with a path", WithMembers(R"("SaveName":"../../escaped")")},
      {"name with a separator", WithMembers(R"("SaveName":"Saves/MainSave")")},
      {"name with a backslash", WithMembers(R"("SaveName":"..\\MainSave")")},
      {"name that is a parent", WithMembers(R"("SaveName":"..")")},
      {"empty name", WithMembers(R"("SaveName":"")")},
      {"name with a NUL", WithMembers(R"("SaveName":"Main\u0000Save")")},
      {"larger than 1 MiB", SingleStringStream::Write(hugeText)},
      {"deeply nested JSON", SingleStringStream::Write("{\"SaveCluster\":" + std::string(400000, '[') + std::string(400000, ']') + "}")},
  };
}
}  // namespace

TEST_F(SaveObjectTest, DamagedFile_IsKeptAsideLoggedAndReplacedAtTheNextSave) {
  for (const auto& c : DamagedFiles()) {
    SCOPED_TRACE(c.what);
    logs.clear();
    // Files kept aside are numbered, so each case needs an empty folder to find its copy under
    // ".damaged-1".
    fs::remove_all(data / "Saves");
    WriteBytes(SaveFilePath(), c.bytes);

    auto save = MainSave();
    save->LoadThisData();
    EXPECT_EQ(save->SaveName, "MainSave");
    EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "0");
    // A refused file contributes nothing, not even the entries that were readable: the list has
    // its authored length.
    EXPECT_EQ(save->SaveCluster.size(), kAuthoredMainSaveEntries);
    EXPECT_TRUE(Logged(LogLevel::Error, "cannot be read")) << (logs.empty() ? "" : logs.back().second);
    // The copy kept aside must hold the damaged bytes unchanged, so that nothing the player had is
    // lost.
    EXPECT_EQ(ReadBytes(SaveFilePath().string() + ".damaged-1"), c.bytes);

    save->SetData(Enum_MainSave::PlayerLevel, 1);
    ASSERT_TRUE(save->SaveThisData());
    auto nextRun = MainSave();
    // The load of the damaged file logged an error; clearing it here makes the last check speak
    // for the next run alone.
    logs.clear();
    nextRun->LoadThisData();
    EXPECT_EQ(nextRun->GetData(Enum_MainSave::PlayerLevel), "1");
    EXPECT_TRUE(logs.empty());
    // Nothing was written where a name from the file pointed.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(data)) files.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing. An exact
    // list also catches a leftover temporary file or a second copy kept aside.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"MainSave.save", "MainSave.save.damaged-1", "Saves"}));
  }
}

// The second copy takes the next free number, so an earlier damaged file is not overwritten.
TEST_F(SaveObjectTest, SecondDamagedFile_IsKeptBesideTheFirst) {
  WriteBytes(SaveFilePath(), "first");
  MainSave()->LoadThisData();
  WriteBytes(SaveFilePath(), "second");
  MainSave()->LoadThisData();
  EXPECT_EQ(ReadBytes(SaveFilePath().string() + ".damaged-1"), "first");
  EXPECT_EQ(ReadBytes(SaveFilePath().string() + ".damaged-2"), "second");
}

// A name that reaches the object by other ways than its file (a snapshot, code) still
// never becomes a path.
TEST_F(SaveObjectTest, UnsafeNameInMemory_TouchesNoFile) {
  auto save = MainSave();
  save->SaveName = "../outside";
  save->LoadThisData();
  EXPECT_FALSE(save->SaveThisData());
  save->DeleteThisData();
  // This is where "../outside" would lead from inside the Saves folder.
  EXPECT_FALSE(fs::exists(data / "outside.save"));
  // The name is refused before the folder is made, so not even an empty Saves folder appears.
  EXPECT_FALSE(fs::exists(data / "Saves"));
  EXPECT_TRUE(Logged(LogLevel::Error, "not a plain file name"));
}

// A folder or disk that refuses one save refuses the next ones: the first failure is
// said, the ones after it are not, and a save that works again lets a later failure be
// said anew.
TEST_F(SaveObjectTest, SavesThatKeepFailing_AreSaidOnce) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> before;  // done before the run
    // Returns the errno to inject, or 0. Left empty when the obstacle is a real one that `before`
    // puts on disk.
    std::function<int(const test_support::FaultyFileOps::Call&)> fault;
  };
  const Case cases[] = {
      {"a file named Saves", [](const fs::path& d) { WriteBytes(d / "Saves", "not a folder"); }, nullptr},
      {"a full disk", nullptr, [](const test_support::FaultyFileOps::Call& c) { return c.op == "write" ? ENOSPC : 0; }},
      {"a Saves folder that refuses new files",
       [](const fs::path& d) { fs::create_directories(d / "Saves"); },
       [](const test_support::FaultyFileOps::Call& c) {
         // Only opening a temporary file is refused, so other files can still be opened.
         return c.op == "open" && test_support::IsTemporary(c.path) ? EACCES : 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the previous case's obstacle, such as the file named Saves.
    fs::remove_all(data);
    fs::create_directories(data);
    logs.clear();
    // Calling an empty std::function throws, so a case without preparation has to be skipped here.
    if (c.before) c.before(data);
    test_support::FaultyFileOps ops;
    ops.failWith = c.fault;
    auto save = MainSave();
    {
      test_support::UsingFileOps use(ops);
      // With no save file present the load tries to write one and already meets the fault. That
      // attempt and the five saves below must give a single log line between them.
      save->LoadThisData();
      for (int i = 0; i < 5; ++i) EXPECT_FALSE(save->SaveThisData());
    }
    EXPECT_EQ(logs.size(), 1u);
    for (auto& [level, message] : logs) EXPECT_EQ(level, LogLevel::Error) << message;
    // The case without an injected fault still has its file named Saves in the way, so a save
    // cannot recover there.
    if (c.fault) {  // the fault gone, saves work; the next fault is said again
      EXPECT_TRUE(save->SaveThisData());
      test_support::UsingFileOps use(ops);
      EXPECT_FALSE(save->SaveThisData());
      EXPECT_FALSE(save->SaveThisData());
      // One line from the first run of failures and one from the second: the successful save in
      // between ended the silence, and the repeated failure after it added nothing.
      EXPECT_EQ(logs.size(), 2u);
    }
  }
}

// A save file is read as the atomic writer writes it: never through a link. A link in
// its place, planted or not, is left as it is: not read (the authored values are used),
// not written over, and said.
TEST_F(SaveObjectTest, ASaveFileThatIsALink_IsNotReadThroughNorWrittenOver) {
  // Makes a valid save with level 7 and moves it out of the folder, so that a load following the
  // link would show 7 instead of the authored 0.
  auto elsewhere = MainSave();
  elsewhere->LoadThisData();
  elsewhere->SetData(Enum_MainSave::PlayerLevel, 7);
  ASSERT_TRUE(elsewhere->SaveThisData());
  const fs::path target = data / "elsewhere.save";
  fs::rename(SaveFilePath(), target);
  const std::string targetBytes = ReadBytes(target);
  fs::create_symlink(target, SaveFilePath());
  logs.clear();

  auto save = MainSave();
  save->LoadThisData();
  EXPECT_EQ(save->GetData(Enum_MainSave::PlayerLevel), "0");
  EXPECT_TRUE(Logged(LogLevel::Error, "is a link"));
  save->SetData(Enum_MainSave::PlayerLevel, 3);
  EXPECT_FALSE(save->SaveThisData());
  // Renaming a new file over the link would have replaced it, and writing through it would have
  // changed the target; these two checks rule out both.
  EXPECT_TRUE(fs::is_symlink(SaveFilePath()));
  EXPECT_EQ(ReadBytes(target), targetBytes);
  // The load reports the link, and the refused save after it adds no second line.
  EXPECT_EQ(logs.size(), 1u);
}

// The first run's save folder is an entry of the data folder: the data folder is flushed
// right after it is made. A folder flush that fails fails the save, as a failed file
// flush does.
TEST_F(SaveObjectTest, TheSaveFolder_IsFlushedIntoTheDataFolder_AndAFailedFolderFlushFailsTheSave) {
  // With no failWith set the calls go through and are recorded in `calls`.
  test_support::FaultyFileOps ops;
  auto save = MainSave();
  {
    test_support::UsingFileOps use(ops);
    save->LoadThisData();
  }
  std::vector<std::string> order;
  // Paths are taken relative to the data folder, so the data folder itself shows up as "." and the
  // save folder as "Saves".
  for (const auto& c : ops.calls)
    if (c.op == "mkdir" || c.op == "fsync") order.push_back(c.op + " " + fs::path(c.path).lexically_relative(data).string());
  // Later flushes may follow, so only the first two calls are checked; the assertion stops the
  // test before it could index past the end.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "mkdir Saves");
  EXPECT_EQ(order[1], "fsync .");

  test_support::FaultyFileOps folderFlushFails;
  folderFlushFails.failWith = [&](const test_support::FaultyFileOps::Call& c) {
    // Only a flush of the Saves folder itself fails; a flush of a file inside it has another path
    // and goes through. Both paths are normalised so that a different spelling of the same folder
    // still matches.
    return c.op == "fsync" && fs::path(c.path).lexically_normal() == (data / "Saves").lexically_normal() ? EIO : 0;
  };
  logs.clear();
  {
    test_support::UsingFileOps use(folderFlushFails);
    EXPECT_FALSE(save->SaveThisData());
  }
  EXPECT_TRUE(Logged(LogLevel::Error, "cannot flush the folder"));
  // With the fault gone the same object can save again.
  EXPECT_TRUE(save->SaveThisData());
}
