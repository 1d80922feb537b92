// The store under a hostile or failing machine: files it cannot reach, a bound it must
// keep without wiping the history, and rows that hold anything.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/platform/log.h"
#include "engine/services/event_store.h"
#include "fault_vfs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Gives each test a folder of its own, named from the process id and the test's name, and gathers
// what the store logs into `logs`, so a test can check both what is on disk and what was said
// about it.
struct StoreSafety : ::testing::Test {
  fs::path dir;
  std::vector<std::string> logs;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("beeline_store_safety_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Cleared before use as well as after: a run that died before TearDown may have left files
    // under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The sink holds `this`, so TearDown must take it out before the fixture goes away.
    Log::SetSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    Log::SetSink(nullptr);
    fs::remove_all(dir);
  }
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Counts the main file and the write-ahead log together, since recent pages may be in either. A
  // missing -wal sets `ec` and counts as 0; a missing main file throws, as that call is given no
  // error code.
  static long long SizeOnDisk(const fs::path& db) {
    std::error_code ec;
    auto wal = fs::file_size(db.string() + "-wal", ec);
    return static_cast<long long>(fs::file_size(db)) + (ec ? 0 : static_cast<long long>(wal));
  }
  static int Count(const std::vector<EventStore::Event>& events, const std::string& kind) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.kind == kind; }));
  }
  // Goes to SQLite directly, past EventStore, so that a test can make an older layout or insert
  // rows that Record would not write. The ASSERT leaves only this helper, not the test that called
  // it.
  static void Sql(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(h);
  }
};
}  // namespace

// Committed events a crash left in the write-ahead log, then a start on a machine that
// refuses the store: nothing may be moved or deleted, and a later start finds them all.
TEST_F(StoreSafety, AStoreThatCannotBeReached_IsLeftAsItIs_AndRecordsNothing) {
  const fs::path db = dir / "analytics.db";
  pid_t child = fork();
  if (child == 0) {
    // Held by a bare pointer that is never deleted: a destructor would close the store and end the
    // session in good order.
    auto* store = new EventStore(db);
    for (int i = 0; i < 12; ++i) store->Record("progression", {{"n", i}});
    _exit(0);  // killed: no checkpoint, the events are in the -wal only
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The cases below mean something only if there are events in the log that could be lost.
  ASSERT_GT(fs::file_size(db.string() + "-wal"), 0u);
  // Taken once, before the first case, so damage done by one case also shows in the ones after it.
  const std::string dbBytes = Bytes(db), walBytes = Bytes(db.string() + "-wal");

  struct Case {
    const char* what;
    int open, write, read;
  };
  for (Case c : {Case{"permission refused", SQLITE_CANTOPEN, 0, 0}, Case{"disk full", 0, SQLITE_FULL, 0},
                 Case{"disk failing", 0, 0, SQLITE_IOERR_READ}}) {
    SCOPED_TRACE(c.what);
    logs.clear();
    {
      // Declared before the store and so destroyed after it: the store also closes through the
      // failing VFS. The end of the block then brings the default VFS back and zeroes the codes
      // for the next case.
      test_support::FaultVfs vfs;
      test_support::FaultVfs::failOpen = c.open;
      test_support::FaultVfs::failWrite = c.write;
      test_support::FaultVfs::failRead = c.read;
      EventStore store(db);
      EXPECT_FALSE(store.ok());
      EXPECT_FALSE(store.Record("progression", {{"n", 99}}));
    }
    EXPECT_EQ(Bytes(db), dbBytes);
    EXPECT_EQ(Bytes(db.string() + "-wal"), walBytes);
    EXPECT_FALSE(fs::exists(db.string() + ".damaged-1"));
    // One line covers both the failed start and the refused Record, so a store that is down does
    // not log again for the event it turns away.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("left as it is"), std::string::npos) << logs[0];
  }
  EventStore store(db);
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(Count(store.ReadAll(), "progression"), 12);
}

TEST_F(StoreSafety, AStoreThatIsALink_IsNeitherFollowedNorMoved) {
  const fs::path elsewhere = dir / "elsewhere.db";
  { EventStore store(elsewhere); }
  const std::string before = Bytes(elsewhere);
  fs::create_symlink(elsewhere, dir / "analytics.db");
  {
    EventStore store(dir / "analytics.db");
    EXPECT_FALSE(store.ok());
  }
  EXPECT_TRUE(fs::is_symlink(dir / "analytics.db"));
  EXPECT_EQ(Bytes(elsewhere), before);
  auto events = EventStore::TryReadFile(dir / "analytics.db");
  ASSERT_FALSE(events);
  EXPECT_FALSE(events.error().empty());
}

// Past the bound whole sessions go, oldest first, until the rest fits; the running
// session is never cut, and the file on disk shrinks (a store made before incremental
// vacuum too).
TEST_F(StoreSafety, PastTheBound_TheOldestWholeSessionsGo_AndTheFileShrinks) {
  constexpr std::int64_t kLimit = 256 * 1024;
  // With 2000 bytes an event, 30 events make about 60,000 bytes a session and ten sessions about
  // 600,000, which is past the 524,288 that `grown` has to exceed.
  const std::string pad(2000, 'x');
  for (bool oldStore : {false, true}) {
    SCOPED_TRACE(oldStore ? "a store without incremental vacuum" : "a store made now");
    const fs::path db = dir / (oldStore ? "old.db" : "new.db");
    // The tables are made here first because SQLite takes up a new auto_vacuum mode freely only
    // while the database has no tables; afterwards it needs a full VACUUM.
    if (oldStore)
      Sql(db, "PRAGMA auto_vacuum=NONE; PRAGMA journal_mode=WAL;"
              "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER);"
              "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL,"
              " seq INTEGER NOT NULL, ts_ms INTEGER NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL);"
              "CREATE INDEX events_session ON events(session);");
    // Each round opens and closes the store, which makes one whole session of 32 events.
    for (int s = 0; s < 10; ++s) {
      EventStore store(db, 64 * 1024 * 1024);  // grows unbounded first
      for (int i = 0; i < 30; ++i) store.Record("filler", {{"pad", pad}});
    }
    const long long grown = SizeOnDisk(db);
    ASSERT_GT(grown, 2 * kLimit);

    // On the heap so that reset() can close it before the files are measured, while `events` and
    // `running` outlive it.
    auto store = std::make_unique<EventStore>(db, kLimit);
    for (int i = 0; i < 20; ++i) store->Record("filler", {{"pad", pad}});  // the running session
    const auto events = store->ReadAll();
    const std::int64_t running = store->session();
    EXPECT_LE(store->UsedBytes(), kLimit);
    store.reset();
    std::map<std::int64_t, int> perSession;
    // The map is ordered by session id, so rbegin() is the newest session.
    for (auto& e : events) ++perSession[e.session];
    ASSERT_FALSE(perSession.empty());
    EXPECT_EQ(perSession.rbegin()->first, running);
    EXPECT_EQ(perSession.rbegin()->second, 21);  // session_start and its 20 events
    perSession.erase(running);
    // The running session takes about 40,000 of the 262,144 bytes, which leaves room for about
    // three old sessions of 60,000; two allows for what rows and pages add.
    EXPECT_GE(perSession.size(), 2u);  // the history that fits is kept
    // If session 11 runs and three old ones are left, counting starts at 11 - 3 = 8 and must meet
    // 8, 9 and 10.
    std::int64_t expected = running - static_cast<std::int64_t>(perSession.size());
    for (auto& [session, count] : perSession) {
      EXPECT_EQ(session, expected++);  // the newest ones, none skipped
      EXPECT_EQ(count, 32);            // whole: start, 30 events, end
    }
    // Measured after closing, with 64 KiB of slack over the bound.
    EXPECT_LE(SizeOnDisk(db), kLimit + 64 * 1024) << "grown to " << grown << (logs.empty() ? "" : logs.back());
  }
}

// A running session that alone outgrows the bound keeps every event not yet sent and
// refuses new ones, said once; once its events are sent they go, and it records again.
TEST_F(StoreSafety, ARunningSessionLargerThanTheBound_KeepsItsUnsentEvents_AndTheBoundHolds) {
  constexpr std::int64_t kLimit = 128 * 1024;
  const fs::path db = dir / "a.db";
  EventStore store(db, kLimit);
  const std::string pad(2000, 'x');
  int kept = 0;
  for (int i = 0; i < 150; ++i) kept += store.Record("filler", {{"pad", pad}}) ? 1 : 0;
  EXPECT_GT(kept, 20);
  EXPECT_LT(kept, 150);
  EXPECT_EQ(Count(store.ReadAll(), "filler"), kept);  // nothing it took was dropped
  EXPECT_LE(store.UsedBytes(), kLimit + 8 * 1024);  // at most the last event past it
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](auto& l) { return l.find("not kept until they are sent") != std::string::npos; }), 1);

  // The upload takes everything so far: those events may go, and recording goes on.
  Sql(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('sent_through', (SELECT MAX(id) FROM events))");
  EXPECT_TRUE(store.Record("filler", {{"pad", pad}}));
  EXPECT_LE(store.UsedBytes(), kLimit);
  EXPECT_EQ(store.UnsentCount(), 1);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](auto& l) { return l.find("sent events of this session") != std::string::npos; }));
}

// Whatever a row holds, every printed line is one valid JSON value, and nothing is
// nested deep enough to exhaust the stack when printed.
TEST_F(StoreSafety, TheDump_PrintsValidJsonLinesWhateverARowHolds) {
  const fs::path db = dir / "analytics.db";
  { EventStore store(db); }
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  Sql(db, "INSERT INTO events(session, seq, ts_ms, kind, data) VALUES"
          "(9, 1, 0, 'not json', '{\"half\": '),"
          "(9, 2, 0, 'deep', '" + deep + "'),"
          "(9, 3, 0, 'bad utf-8', CAST(X'22FFFE22' AS TEXT)),"
          "(9, 4, 0, CAST(X'FF00FE' AS TEXT), '{}'),"
          "(9, 5, 0, 'blob', X'7B7D'),"
          "(9, 6, 0, 'ok', '{\"level\":\"Tutorial01\"}')");
  EXPECT_EQ(EventStore::CheckIntegrity(db), std::nullopt);
  std::ostringstream out;
  ASSERT_EQ(EventStore::Dump(db, out), std::nullopt);
  std::istringstream lines(out.str());
  std::vector<nlohmann::json> printed;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(nlohmann::json::accept(line)) << line.substr(0, 200);
    printed.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(printed.size(), 8u);  // the session's start and end, then the six rows
  EXPECT_EQ(printed[2]["data_raw"], "{\"half\": ");
  EXPECT_EQ(printed[3]["data_raw"].get<std::string>().size(), deep.size());
  EXPECT_EQ(printed[7]["data"]["level"], "Tutorial01");
}

TEST_F(StoreSafety, TheDump_OfAMissingOrUnreadableStore_IsAnError_AndChangesNothing) {
  std::ostringstream out;
  auto problem = EventStore::Dump(dir / "analytics.db", out);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("no analytics store"), std::string::npos) << *problem;
  EXPECT_FALSE(fs::exists(dir / "analytics.db"));

  std::ofstream(dir / "analytics.db") << "not a database, but long enough to be taken for one by a careless reader";
  const std::string before = Bytes(dir / "analytics.db");
  problem = EventStore::Dump(dir / "analytics.db", out);
  ASSERT_TRUE(problem);
  EXPECT_FALSE(problem->empty());
  EXPECT_NE(EventStore::CheckIntegrity(dir / "analytics.db"), std::nullopt);
  EXPECT_EQ(Bytes(dir / "analytics.db"), before);
  EXPECT_EQ(out.str(), "");
}
