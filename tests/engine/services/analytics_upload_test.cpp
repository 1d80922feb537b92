// The store's side of the upload (schema objects it did not make, what is sent) and the
// worker against a collector on 127.0.0.1 that fails, cuts and answers on cue.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/services/analytics_upload.h"
#include "engine/services/upload_queue.h"
#include "fake_collector.h"
#include "store_folder.h"

using namespace engine;
namespace fs = std::filesystem;
using store_test::FakeCollector;

namespace {
struct Upload : store_test::StoreFolder {
  std::vector<std::string> logs;
  void SetUp() override {
    StoreFolder::SetUp();
    Log::SetSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    AnalyticsUpload::Stop(std::chrono::milliseconds(0));
    AnalyticsUpload::SetPlayerAllowed(true);
    AnalyticsUpload::SetTrackingAllowed(true);
    StoreFolder::TearDown();
  }
  static void Sql(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(h);
  }
  bool Logged(const std::string& part) const {
    return std::any_of(logs.begin(), logs.end(), [&](auto& l) { return l.find(part) != std::string::npos; });
  }
};

template <class F>
bool WaitFor(F done, int ms = 10000) {
  for (int i = 0; i < ms / 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

UploadSettings Quick(const std::string& url) {
  UploadSettings s;
  s.url = url;
  s.batchEvents = 4;
  s.firstBackOff = std::chrono::milliseconds(20);
  s.longestBackOff = std::chrono::milliseconds(80);
  s.timeout = std::chrono::milliseconds(3000);
  return s;
}
}  // namespace

// Any schema object the store does not make (a trigger that copies rows or aborts every
// insert, a view, an index or table of its own, a known table of another shape) makes
// the store damaged: kept aside with its events, a fresh store made, the reason named.
// A store made before uploads existed (no meta table) is not damaged.
TEST_F(Upload, AStoreWithSchemaObjectsTheGameDidNotMake_IsKeptAside_AndAFreshOneRecords) {
  const struct {
    const char* what;
    const char* sql;
    const char* named;
  } cases[] = {
      {"a trigger that copies rows",
       "CREATE TRIGGER grow AFTER INSERT ON events BEGIN INSERT INTO events(session, seq, ts_ms, kind, data)"
       " SELECT session, seq, ts_ms, kind, data FROM events WHERE id = NEW.id AND kind <> 'copy'; END",
       "trigger \"grow\""},
      {"a trigger that aborts", "CREATE TRIGGER no BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'no'); END",
       "trigger \"no\""},
      {"a view", "CREATE VIEW v AS SELECT * FROM events", "view \"v\""},
      {"an index", "CREATE INDEX by_kind ON events(kind)", "index \"by_kind\""},
      {"a table", "CREATE TABLE extra(x)", "table \"extra\""},
      {"a table of another shape", "DROP TABLE sessions; CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_ms, ended_ms, x)",
       "table \"sessions\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir / std::to_string(&c - cases), db = sub / "analytics.db";
    fs::create_directories(sub);
    { EventStore store(db); store.Record("before", nlohmann::json::object()); }
    Sql(db, c.sql);
    logs.clear();
    {
      EventStore store(db);
      ASSERT_TRUE(store.ok());
      EXPECT_TRUE(store.Record("after", nlohmann::json::object()));
      const auto events = store.ReadAll();
      EXPECT_EQ(events.size(), 2u);  // a fresh session_start and this one: nothing copied
      EXPECT_TRUE(Logged(c.named)) << (logs.empty() ? "" : logs.back());
      EXPECT_FALSE(Logged("read-only"));
    }
    const auto kept = EventStore::ReadFile(db.string() + ".damaged-1");
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](auto& e) { return e.kind == "before"; }));
  }

  // The layout of a store from before uploads: opened as it is, its events kept.
  const fs::path old = dir / "old.db";
  Sql(old, "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER);"
           "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL,"
           " seq INTEGER NOT NULL, ts_ms INTEGER NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL);"
           "CREATE INDEX events_session ON events(session);"
           "INSERT INTO sessions VALUES(1, 5, 6); INSERT INTO events(session, seq, ts_ms, kind, data) VALUES(1, 1, 5, 'old', '{}');");
  EventStore store(old);
  EXPECT_FALSE(fs::exists(old.string() + ".damaged-1"));
  EXPECT_EQ(store.ReadAll().front().kind, "old");
  EXPECT_EQ(store.installId().size(), 32u);
  EXPECT_EQ(store.UnsentCount(), 2);  // the old event and the new session's start
}

// Batches come in the store's order, each row names its event by install, session and
// sequence (the same on a second send), the data stays one line of text whatever it
// holds, and the mark of what was sent never goes back.
TEST_F(Upload, TheQueue_BatchesInOrder_WithStableEventIds_AndAMarkThatOnlyMovesOn) {
  const fs::path db = dir / "analytics.db";
  EventStore store(db);
  store.Record("progression", {{"level", "Level07"}, {"quote", "a \"b\"\n\\c"}});
  for (int i = 0; i < 5; ++i) store.Record("x", {{"i", i}});
  UploadQueue queue(db);
  ASSERT_TRUE(queue.ok());
  UploadQueue::Batch a, again, b;
  ASSERT_TRUE(queue.Next(4, a));
  ASSERT_TRUE(queue.Next(4, again));
  EXPECT_EQ(a.body, again.body);  // nothing marked: the same batch
  EXPECT_EQ(a.events, 4);
  std::vector<nlohmann::json> rows;
  for (std::size_t p = 0, e; (e = a.body.find('\n', p)) != std::string::npos; p = e + 1)
    rows.push_back(nlohmann::json::parse(a.body.substr(p, e - p)));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["event_id"], store.installId() + ":" + std::to_string(store.session()) + ":1");
  EXPECT_EQ(rows[1]["level"], "Level07");
  EXPECT_EQ(nlohmann::json::parse(rows[1]["data"].get<std::string>())["quote"], "a \"b\"\n\\c");
  EXPECT_EQ(rows[3]["seq"], 4);

  ASSERT_TRUE(queue.MarkSent(a.lastId));
  ASSERT_TRUE(queue.MarkSent(a.lastId - 2));  // a late answer of an older batch
  ASSERT_TRUE(queue.Next(4, b));
  EXPECT_EQ(nlohmann::json::parse(b.body.substr(0, b.body.find('\n')))["seq"], 5);
  EXPECT_EQ(store.UnsentCount(), 3);
  ASSERT_TRUE(queue.MarkSent(b.lastId));
  EXPECT_FALSE(queue.Next(4, b));
}

// Against a collector that is down, answers errors, or whose batches are cut: the events
// wait and everything arrives, each event once at least and every one of the store's.
TEST_F(Upload, TheWorker_SendsEverythingThroughFailuresAndCutBatches_AndStopsWhenThePlayerSaysNo) {
  const fs::path db = dir / "analytics.db";
  EventStore store(db);
  for (int i = 0; i < 9; ++i) store.Record("x", {{"i", i}});
  const int stored = static_cast<int>(store.ReadAll().size());

  // Nobody listens on the port at first.
  UploadSettings down = Quick("http://127.0.0.1:1/");
  const auto before = AnalyticsUpload::Stats();
  AnalyticsUpload::Start(db, down);
  ASSERT_TRUE(WaitFor([&] { return AnalyticsUpload::Stats().failures > before.failures; }));
  AnalyticsUpload::Stop(std::chrono::milliseconds(0));
  EXPECT_EQ(store.UnsentCount(), stored);
  EXPECT_TRUE(Logged("the events wait and are sent later"));

  FakeCollector collector;
  collector.Script({500, 503});
  UploadSettings s = Quick(collector.url());
  s.faultEvery = 2;  // every second batch cut after half its rows
  AnalyticsUpload::Start(db, s);
  ASSERT_TRUE(WaitFor([&] { return store.UnsentCount() == 0; })) << store.UnsentCount() << " unsent";
  const auto rows = collector.rows();
  EXPECT_EQ(static_cast<int>(rows.size()), stored);
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](auto& r) { return r.second > 1; })) << "no batch was cut";
  EXPECT_NE(collector.lastTarget().find("INSERT%20INTO%20beeline_ingest.events%20FORMAT%20JSONEachRow"), std::string::npos)
      << collector.lastTarget();

  // The player's switch: what is recorded now waits.
  AnalyticsUpload::SetPlayerAllowed(false);
  store.Record("while_off", nlohmann::json::object());
  AnalyticsUpload::Kick();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(store.UnsentCount(), 1);
  AnalyticsUpload::SetPlayerAllowed(true);
  ASSERT_TRUE(WaitFor([&] { return store.UnsentCount() == 0; }));
}
