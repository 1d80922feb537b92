/*
 * Checks how the folder for saved data is claimed and what happens to preferences when it cannot
 * be used. Claim returns an empty string on success or a message for the player, and CanWrite then
 * tells whether saving is allowed. PlayerPrefs keeps working in memory either way, so the tests
 * compare values in memory with what is on disk after a Reload. Failures come from injected file
 * operations, a file in the folder's place, or a second process made with fork.
 */
#include "engine/platform/data_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/application.h"
#include "engine/platform/faulty_file_ops.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"

using namespace engine;
using test_support::FaultyFileOps;
using test_support::UsingFileOps;
namespace fs = std::filesystem;

namespace {
// Gives each test its own folder, named by process and test so that parallel runs do not meet.
// SetUp removes the folder without creating it. Preferences are process-wide, so they are reloaded
// after the path changes, both on the way in and on the way out.
struct DataFolderTest : ::testing::Test {
  fs::path dir;
  std::vector<std::string> logs;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("beeline_folder_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    Application::SetPersistentDataPath(dir);
    PlayerPrefs::Reload();
    Log::SetSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    DataFolder::Release();
    // The sink captures this fixture, so it must be gone before the fixture is destroyed.
    Log::SetSink(nullptr);
    Application::SetPersistentDataPath({});
    PlayerPrefs::Reload();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
}  // namespace

TEST_F(DataFolderTest, AUsableFolder_IsClaimedQuietly_AndLeftAsItWas) {
  EXPECT_EQ(DataFolder::Claim(), "");
  EXPECT_TRUE(DataFolder::CanWrite());
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // The folder did not exist before Claim. The lock is all that may remain; a file written to try
  // the folder would show up here.
  EXPECT_EQ(names, (std::vector<std::string>{".lock"}));
}

TEST_F(DataFolderTest, TemporaryFilesOfInterruptedWrites_AreRemovedByTheCopyHoldingTheLock) {
  fs::create_directories(dir / "Saves");
  for (const char* name : {"prefs.json.tmp-123-0", "Saves/MainSave.save.tmp-77-12", "Saves/MainSave.save.tmp-9-1"})
    std::ofstream(dir / name) << "half a file";
  // Near misses that must stay: a temporary name ends in ".tmp-", a number, "-" and another
  // number. One of these has a word after the dash, another lacks the second number.
  for (const char* name : {"Saves/MainSave.save", "notes.tmp-later", "Saves/x.tmp-1-"}) std::ofstream(dir / name) << "kept";
  ASSERT_EQ(DataFolder::Claim(), "");
  std::vector<std::string> left;
  for (auto& e : fs::recursive_directory_iterator(dir)) left.push_back(fs::relative(e.path(), dir).string());
  // Directory order is unspecified; sorting by bytes puts capitals before small letters, so
  // "Saves" precedes "notes".
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".lock", "Saves", "Saves/MainSave.save", "Saves/x.tmp-1-", "notes.tmp-later"}));
}

// The run goes on either way; what matters is one line saying progress is not kept,
// and no write at all afterwards.
TEST_F(DataFolderTest, AFolderThatCannotKeepAnything_IsSaidInOneLine_AndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(FaultyFileOps&)> setUp;
  };
  const std::vector<Case> cases = {
      {"a file", [&](FaultyFileOps&) { std::ofstream(dir) << "a file where the folder should be"; }},
      {"not writable", [&](FaultyFileOps& ops) {
         // Refuses only opens that may create a file.
         ops.failWith = [](const FaultyFileOps::Call& c) { return c.op == "open" && (c.flags & O_CREAT) ? EACCES : 0; };
       }},
      {"a full disk", [&](FaultyFileOps& ops) {
         // Files can still be created here; the failure appears once data is written or flushed.
         ops.failWith = [](const FaultyFileOps::Call& c) { return c.op == "write" || c.op == "fsync" ? ENOSPC : 0; };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The first case leaves a plain file at this path, which would block creating the folder for
    // the next one.
    fs::remove_all(dir, ec);
    fs::remove(dir, ec);
    PlayerPrefs::Reload();
    FaultyFileOps ops;
    std::string message;
    {
      UsingFileOps use(ops);
      if (std::string(c.what) != "a file") fs::create_directories(dir);
      c.setUp(ops);
      message = DataFolder::Claim();
      // Failures end before the preferences are set below, so in the cases with a real folder a
      // missing prefs.json means that no save was tried, not that one failed.
      ops.failWith = nullptr;
    }
    EXPECT_NE(message.find("cannot be used"), std::string::npos) << message;
    EXPECT_NE(message.find("keeps no progress"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_FALSE(DataFolder::CanWrite());
    PlayerPrefs::SetInt("PlayerLevel", 3);  // still plays: the value holds in memory
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 3);
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    DataFolder::Release();
  }
}

// A second copy on the same folder must keep its hands off the first one's files.
TEST_F(DataFolderTest, ASecondCopyOnTheSameFolder_IsToldSo_AndPlaysWithoutSaving) {
  ASSERT_EQ(DataFolder::Claim(), "");
  PlayerPrefs::SetInt("PlayerLevel", 4);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    Log::SetSink([](LogLevel, std::string_view) {});
    PlayerPrefs::Reload();
    const std::string message = DataFolder::Claim();
    PlayerPrefs::SetInt("PlayerLevel", 99);
    // 'w' means the child may write, 'y' that it was refused and told of the other copy, 'n' that
    // it was refused with some other message.
    const char verdict = DataFolder::CanWrite() ? 'w' : message.find("another copy") != std::string::npos ? 'y' : 'n';
    (void)!::write(pipeFds[1], &verdict, 1);
    // _exit leaves without running the test's teardown in the child, which would delete the folder
    // the parent still uses.
    _exit(PlayerPrefs::GetInt("PlayerLevel") == 99 ? 0 : 1);
  }
  ::close(pipeFds[1]);
  // Stays '?' if the child dies before answering: with the parent's write end closed, the read
  // meets end of file instead of waiting.
  char verdict = '?';
  (void)!::read(pipeFds[0], &verdict, 1);
  ::close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(verdict, 'y');
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Reload drops the values in memory, so the 4 comes from disk and shows that the child's 99
  // never reached it.
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 4);

  // Once the first copy is gone, the folder is free again.
  DataFolder::Release();
  pid_t next = fork();
  if (next == 0) _exit(DataFolder::Claim().empty() ? 0 : 1);
  waitpid(next, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DataFolderTest, PrefsThatCannotBeOpened_AreLeftAsTheyAre_AndNotSavedOver) {
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.json") << R"({"PlayerLevel": 5})";
  FaultyFileOps ops;
  ops.failWith = [](const FaultyFileOps::Call& c) {
    // Matches only prefs.json itself. A temporary such as prefs.json.tmp-123-0 would still open,
    // so an attempted save could go through and be caught by the last check.
    return c.op == "open" && c.path.ends_with("prefs.json") ? EACCES : 0;
  };
  {
    UsingFileOps use(ops);
    PlayerPrefs::Reload();
    // The fallback comes back, not the stored 5, because the file could not be read.
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel", -1), -1);
    PlayerPrefs::SetInt("PlayerLevel", 1);
    PlayerPrefs::SetInt("TutorialPlayed", 1);
  }
  int said = 0;
  for (auto& m : logs) said += m.find("cannot be opened") != std::string::npos;
  // One failed load and two sets must give a single message.
  EXPECT_EQ(said, 1);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.damaged-1"));
  PlayerPrefs::Reload();
  // Read with normal file operations again: the 5 survives, so neither set replaced the file.
  EXPECT_EQ(PlayerPrefs::GetInt("PlayerLevel"), 5);
}
