/*
 * Checks the platform layer against real files and process-wide settings: preferences, whole-file
 * writes, bounded reads, asset lookup, application settings and the log. Tests that touch the disk
 * run on a fixture that points the persistent data path at a folder of their own and reloads the
 * preferences on both sides, since path and preferences are static state. The log's sink and
 * switches are static as well, so a test that sets them puts them back before it ends; several
 * sinks capture locals by reference and must not outlive the test body.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/platform/application.h"
#include "engine/platform/faulty_file_ops.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/platform/resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct TempDataFolder : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // The process id and test name keep runs in parallel processes out of each other's folder.
    dir = fs::temp_directory_path() / ("beeline_platform_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left. The folder is not made
    // here, so a test that writes into it directly has to create it first.
    fs::remove_all(dir);
    Application::SetPersistentDataPath(dir);
    // Drops values held from the previous path; without it one test could see another's
    // preferences.
    PlayerPrefs::Reload();
  }
  void TearDown() override {
    // The path is moved away and the preferences reloaded before the folder goes, so nothing still
    // refers to the deleted files.
    Application::SetPersistentDataPath({});
    PlayerPrefs::Reload();
    fs::remove_all(dir);
  }
};
}  // namespace

TEST_F(TempDataFolder, PlayerPrefs_PersistAcrossReloads) {
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel", 7), 7);
  PlayerPrefs::SetInt("PlayerLevel", 3);
  PlayerPrefs::SetInt("TutorialPlayed", 1);
  // Reload forgets the values in memory, so what is read next has to come from the file: SetInt
  // alone must have saved it.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 3);
  EXPECT_TRUE(PlayerPrefs::HasKey("TutorialPlayed"));
  PlayerPrefs::DeleteKey("TutorialPlayed");
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("TutorialPlayed"));
}

TEST_F(TempDataFolder, DamagedPrefs_AreKeptAside_AndTheGameGoesOnFromDefaults) {
  // The first text does not parse; the other two are valid JSON but not an object, and count as
  // damaged too.
  for (const char* content : {"{ broken", "[1, 2]", "\"text\""}) {
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json") << content;
    PlayerPrefs::Reload();
    // Swallows what is logged about the damaged file.
    Log::SetSink([](LogLevel, std::string_view) {});
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel", 0), 0) << content;
    Log::SetSink(nullptr);
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    PlayerPrefs::SetInt("PlayerLevel", 2);  // a good file is written at the next save
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 2);
    fs::remove(dir / "prefs.json");
  }
  int aside = 0;
  // Three rounds must leave three files, so a later damaged file may not replace an earlier one.
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find("prefs.json.damaged-") == 0) ++aside;
  EXPECT_EQ(aside, 3);
}

TEST_F(TempDataFolder, AtomicWrite_ReplacesWholeFiles_AndLeavesNoTemporary) {
  // Neither the data folder nor Saves exists yet, so the first write has to make both.
  const fs::path file = dir / "Saves" / "x.save";
  ASSERT_EQ(WriteFileAtomically(file, "first"), std::nullopt);
  ASSERT_EQ(WriteFileAtomically(file, "second, longer"), std::nullopt);
  auto back = ReadFileBounded(file, 1024);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, "second, longer");
  EXPECT_FALSE(fs::exists(dir / "Saves" / "x.save.tmp"));
  // The text is 14 bytes long. A limit of 4 gives an error, not the first 4 bytes.
  auto cut = ReadFileBounded(file, 4);
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().message.find("more than the 4 allowed"), std::string::npos);
  // A folder that cannot be written leaves the old file as it was.
  EXPECT_NE(WriteFileAtomically(dir / "Saves" / "x.save" / "nested", "y"), std::nullopt);
  EXPECT_EQ(*ReadFileBounded(file, 1024), "second, longer");
}

TEST_F(TempDataFolder, Resources_FindFilesByPathAndList_AndRefusePathsOutsideTheAssets) {
  fs::create_directories(dir / "Levels" / "MainLevels");
  // B is made before A, so the order expected below is not the order of making.
  std::ofstream(dir / "Levels" / "MainLevels" / "B.json") << "{}";
  std::ofstream(dir / "Levels" / "MainLevels" / "A.json") << "{}";
  std::ofstream(dir / "secret.json") << "{}";
  Resources::SetRoot(dir / "Levels");
  EXPECT_EQ(Resources::List("MainLevels", ".json"), (std::vector<std::string>{"MainLevels/A", "MainLevels/B"}));
  EXPECT_TRUE(Resources::Find("MainLevels/A", ".json"));
  // The file exists one level above the root, so it is the path that is refused, not a missing
  // file.
  EXPECT_FALSE(Resources::Find("../secret", ".json"));
  EXPECT_FALSE(Resources::Find("/etc/passwd", ""));
  Resources::SetRoot({});
}

TEST(Application, PlatformAndFrameRateAreSettings) {
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(Application::Platform(), RuntimePlatform::IPhonePlayer);
  EXPECT_STREQ(PlatformName(Application::Platform()), "IPhonePlayer");
  Application::SetPlatform(RuntimePlatform::LinuxPlayer);
  Application::SetTargetFrameRate(-1);
  EXPECT_EQ(Application::TargetFrameRate(), -1);
}

TEST(Log, SwitchedOff_EmitsNothing) {
  int seen = 0;
  Log::SetSink([&](LogLevel, std::string_view) { ++seen; });
  Log::Error("one");
  Log::SetEnabled(false);
  Log::Error("two");
  Log::SetEnabled(true);
  Log::SetSink(nullptr);
  EXPECT_EQ(seen, 1);
}

TEST(Log, Verbose_KeepsTheLogOnWhenTheGameSwitchesItOff_SystemMessagesAlwaysPass) {
  std::vector<std::string> seen;
  Log::SetSink([&](LogLevel, std::string_view text) { seen.emplace_back(text); });
  Log::SetVerbose(true);
  Log::SetEnabled(false);  // what the boot does
  Log::Info("kept");
  EXPECT_TRUE(Log::IsEnabled());
  // The earlier SetEnabled(false) was remembered: once verbose is off it takes effect without
  // being called again.
  Log::SetVerbose(false);
  Log::Info("dropped");
  Log::System(LogLevel::Error, "broken game data: said anyway");
  Log::SetEnabled(true);
  Log::SetSink(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"kept", "broken game data: said anyway"}));
}

// Every setting changed writes prefs.json: a disk that refuses them is said at the first
// refusal, not at each change.
TEST_F(TempDataFolder, PrefsThatCannotBeSaved_AreSaidOnce) {
  std::vector<std::string> said;
  Log::SetSink([&](LogLevel, std::string_view m) { said.emplace_back(m); });
  test_support::FaultyFileOps fullDisk;
  // Fails just the write step, as a full disk would; 0 lets the other operations go through.
  fullDisk.failWith = [](const test_support::FaultyFileOps::Call& c) { return c.op == "write" ? ENOSPC : 0; };
  {
    test_support::UsingFileOps use(fullDisk);
    for (int i = 0; i < 4; ++i) PlayerPrefs::SetInt("Best", i);
  }
  Log::SetSink(nullptr);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Cannot save preferences"), std::string::npos) << said[0];
}

// prefs.json is read as it is written: never through a link, which is left as it is.
TEST_F(TempDataFolder, PrefsThatAreALink_AreNotReadThroughNorWrittenOver) {
  fs::create_directories(dir);
  const fs::path target = dir / "someone-elses.json";
  std::ofstream(target) << R"({"Best": 99})";
  fs::create_symlink(target, dir / "prefs.json");
  std::vector<std::string> said;
  Log::SetSink([&](LogLevel, std::string_view m) { said.emplace_back(m); });
  // Following the link would give 99; the default of 0 shows it was not followed.
  EXPECT_EQ(PlayerPrefs::GetInt("Best", 0), 0);
  PlayerPrefs::SetInt("Best", 5);
  Log::SetSink(nullptr);
  EXPECT_TRUE(fs::is_symlink(dir / "prefs.json"));
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, R"({"Best": 99})");
  // The refused read and the refused save together log one message.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("is a link"), std::string::npos) << said[0];
}
