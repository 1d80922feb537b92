#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/faulty_file_ops.h"
#include "engine/platform/files.h"

using namespace engine;
using test_support::FaultyFileOps;
using test_support::IsTemporary;
using test_support::UsingFileOps;
namespace fs = std::filesystem;

namespace {
struct FilesTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("beeline_files_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};
}  // namespace

// The new bytes reach the disk before the name points at them, and the rename reaches
// the disk after: otherwise a power cut can leave a whole name over empty contents.
TEST_F(FilesTest, AtomicWrite_FlushesTheTemporaryBeforeTheRename_AndTheFolderAfter) {
  FaultyFileOps ops;
  {
    UsingFileOps use(ops);
    ASSERT_EQ(WriteFileAtomically(dir / "x.save", "bytes"), std::nullopt);
  }
  std::vector<std::string> order;
  for (const auto& c : ops.calls) {
    const std::string what = c.path == dir.string() ? "folder" : IsTemporary(c.path) ? "temp" : c.path;
    order.push_back(c.op + " " + what);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"open temp", "write temp", "fsync temp", "close temp", "rename temp",
                                             "open folder", "fsync folder", "close folder"}));
  EXPECT_EQ(Read(dir / "x.save"), "bytes");
}

TEST_F(FilesTest, AtomicWrite_NeverWritesThroughALinkNorIntoAFileThatExists) {
  const fs::path outside = dir / "outside.txt";
  Write(outside, "precious");
  // A link at the name earlier versions used, and one planted at the very name the
  // write picks, just before it opens it (as a racing attacker would).
  fs::create_symlink(outside, dir / "x.save.tmp");
  FaultyFileOps ops;
  int planted = 0;
  ops.failWith = [&](const FaultyFileOps::Call& c) {
    if (c.op == "open" && IsTemporary(c.path) && planted++ == 0) fs::create_symlink(outside, c.path);
    return 0;
  };
  {
    UsingFileOps use(ops);
    ASSERT_EQ(WriteFileAtomically(dir / "x.save", "save bytes"), std::nullopt);
  }
  EXPECT_EQ(Read(outside), "precious");
  EXPECT_EQ(Read(dir / "x.save"), "save bytes");
  const int tempFlags = ops.calls.front().flags;
  EXPECT_EQ(tempFlags & (O_CREAT | O_EXCL | O_NOFOLLOW), O_CREAT | O_EXCL | O_NOFOLLOW);
  EXPECT_EQ(tempFlags & O_TRUNC, 0);
}

// Whatever step fails (a full disk shows at the write, the flush or the close), the
// old file is whole and no temporary file is left behind.
TEST_F(FilesTest, AtomicWrite_ThatFailsAtAnyStep_LeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* op;
    int error;
  };
  for (Case c : {Case{"open", ENOSPC}, Case{"open", EACCES}, Case{"write", ENOSPC}, Case{"fsync", EIO},
                 Case{"close", EIO}, Case{"rename", EXDEV}}) {
    SCOPED_TRACE(std::string(c.op) + " " + std::strerror(c.error));
    Write(dir / "x.save", "old");
    FaultyFileOps ops;
    ops.failWith = [&](const FaultyFileOps::Call& call) { return call.op == c.op && IsTemporary(call.path) ? c.error : 0; };
    std::string error;
    {
      UsingFileOps use(ops);
      error = WriteFileAtomically(dir / "x.save", "new").value_or("");
      EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
    EXPECT_EQ(Read(dir / "x.save"), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"x.save"}));
  }
}

TEST_F(FilesTest, ReadBounded_TakesAFileOfExactlyTheLimit_AndRefusesOneByteMore) {
  constexpr std::size_t kLimit = 4096;
  struct Case {
    std::size_t size;
    bool read;
  };
  for (Case c : {Case{0, true}, Case{kLimit - 1, true}, Case{kLimit, true}, Case{kLimit + 1, false}}) {
    SCOPED_TRACE(c.size);
    Write(dir / "f", std::string(c.size, 'a'));
    auto bytes = ReadFileBounded(dir / "f", kLimit);
    EXPECT_EQ(bytes.ok(), c.read);
    if (bytes) {
      EXPECT_EQ(bytes->size(), c.size);
    } else {
      EXPECT_EQ(bytes.error().problem, ReadProblem::TooLarge);
    }
  }
}

// Only a file that was read says anything about its contents; the callers keep aside
// only those, and leave alone a file they could not reach.
TEST_F(FilesTest, ReadBounded_TellsAMissingOrUnreachableFileFromItsContents) {
  Write(dir / "f", "contents");
  fs::create_directories(dir / "folder");
  FaultyFileOps ops;
  ops.failWith = [](const FaultyFileOps::Call& c) {
    if (c.path.ends_with("locked")) return EACCES;
    if (c.path.ends_with("broken-disk") && c.op == "read") return EIO;
    return 0;
  };
  Write(dir / "locked", "x");
  Write(dir / "broken-disk", "x");
  UsingFileOps use(ops);
  struct Case {
    const char* name;
    std::optional<ReadProblem> expected;  // nothing: read
  };
  for (Case c : {Case{"f", std::nullopt}, Case{"missing", ReadProblem::Missing},
                 Case{"f/under-a-file", ReadProblem::Missing}, Case{"folder", ReadProblem::NotAFile},
                 Case{"locked", ReadProblem::CannotOpen}, Case{"broken-disk", ReadProblem::CannotOpen}}) {
    SCOPED_TRACE(c.name);
    auto bytes = ReadFileBounded(dir / c.name, 1024);
    EXPECT_EQ(bytes.ok(), !c.expected);
    if (!bytes) {
      EXPECT_EQ(bytes.error().problem, c.expected) << bytes.error().message;
    }
  }
}

// A folder made for a file is itself an entry of its parent: the parent is flushed right
// after the folder is made, top down, before anything is written into it.
TEST_F(FilesTest, AtomicWrite_IntoFoldersItMakes_FlushesEachParentAfterTheFolderIsMade) {
  FaultyFileOps ops;
  {
    UsingFileOps use(ops);
    ASSERT_EQ(WriteFileAtomically(dir / "a" / "b" / "x.save", "bytes"), std::nullopt);
  }
  std::vector<std::string> order;
  for (const auto& c : ops.calls) {
    if (IsTemporary(c.path)) break;
    order.push_back(c.op + " " + fs::path(c.path).lexically_relative(dir).string());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"mkdir a", "open .", "fsync .", "close .", "mkdir a/b", "open a",
                                             "fsync a", "close a"}));
  EXPECT_EQ(Read(dir / "a" / "b" / "x.save"), "bytes");
}

// A folder flush that fails fails the write as a failed file flush does (the new name may
// not survive a power cut); a parent owed its flush is flushed at the next write. A file
// system that cannot flush folders at all (EINVAL) is no failure.
TEST_F(FilesTest, AtomicWrite_WhenAFolderFlushFails_Fails_AndTheFlushIsOwedToTheNextWrite) {
  struct Case {
    const char* folder;  // the folder whose flush fails, relative to dir
    int error;
    bool written;
  };
  for (Case c : {Case{"Saves", EIO, false}, Case{".", EIO, false}, Case{".", ENOSPC, false}, Case{"Saves", EINVAL, true}}) {
    SCOPED_TRACE(std::string(c.folder) + " " + std::strerror(c.error));
    fs::remove_all(dir / "Saves");
    const std::string failing = (dir / c.folder).lexically_normal().string();
    auto folderOf = [&](const std::string& p) { return fs::path(p).lexically_normal().string(); };
    FaultyFileOps ops;
    ops.failWith = [&](const FaultyFileOps::Call& call) {
      const std::string p = folderOf(call.path);
      return call.op == "fsync" && (p == failing || p + "/" == failing) ? c.error : 0;
    };
    std::string error;
    {
      UsingFileOps use(ops);
      error = WriteFileAtomically(dir / "Saves" / "x.save", "new").value_or("");
      EXPECT_EQ(error.empty(), c.written) << error;
    }
    if (!c.written) {
      EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
    }
    // The fault gone, the next write works and flushes what was owed.
    FaultyFileOps later;
    {
      UsingFileOps use(later);
      ASSERT_EQ(WriteFileAtomically(dir / "Saves" / "x.save", "again"), std::nullopt);
    }
    const bool owed = std::string(c.folder) == "." && !c.written;
    const bool flushedParent = std::any_of(later.calls.begin(), later.calls.end(), [&](const FaultyFileOps::Call& call) {
      return call.op == "fsync" && folderOf(call.path) == folderOf(dir.string());
    });
    EXPECT_EQ(flushedParent, owed);
    EXPECT_EQ(Read(dir / "Saves" / "x.save"), "again");
  }
}

TEST_F(FilesTest, AtomicWrite_IntoAPathThroughAFile_SaysWhichIsNotAFolder) {
  Write(dir / "Saves", "a file where the folder goes");
  const std::string error = WriteFileAtomically(dir / "Saves" / "x.save", "new").value_or("");
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find((dir / "Saves").string() + " is not a folder"), std::string::npos) << error;
  EXPECT_EQ(Read(dir / "Saves"), "a file where the folder goes");
}

// The data folder's files are read as they are written: never through a link, whether it
// points at a file or nowhere. Other reads (the game's own assets) still follow links.
TEST_F(FilesTest, ReadDataFile_RefusesALinkInItsPlace) {
  Write(dir / "elsewhere", "someone else's bytes");
  fs::create_symlink(dir / "elsewhere", dir / "linked");
  fs::create_symlink(dir / "nothing-here", dir / "dangling");
  for (const char* name : {"linked", "dangling"}) {
    SCOPED_TRACE(name);
    auto bytes = ReadDataFileBounded(dir / name, 1024);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().problem, ReadProblem::Link);
    EXPECT_NE(bytes.error().message.find("is a link"), std::string::npos) << bytes.error().message;
  }
  EXPECT_EQ(ReadDataFileBounded(dir / "elsewhere", 1024), "someone else's bytes");
  EXPECT_EQ(ReadFileBounded(dir / "linked", 1024), "someone else's bytes");
}
