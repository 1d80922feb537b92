#include "engine/services/event_store.h"

#include <sqlite3.h>

#include <chrono>

#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"

namespace engine {
namespace {
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Statement() { sqlite3_finalize(s); }
  explicit operator bool() const { return s != nullptr; }
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sessions(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER);"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, ts_ms INTEGER NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS events_session ON events(session);";
}  // namespace

EventStore::EventStore(std::filesystem::path file, std::int64_t limitBytes) : file_(std::move(file)), limit_(limitBytes) {
  if (!Open()) {
    // Not a store we can use: keep it for inspection and start over.
    if (db_) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
      auto aside = KeepDamagedFileAside(file_);
      std::filesystem::remove(std::filesystem::path(file_.string() + "-wal"), ec);
      std::filesystem::remove(std::filesystem::path(file_.string() + "-shm"), ec);
      Log::System(LogLevel::Error, "Analytics store " + file_.string() + " was unreadable; kept as " + aside.string());
    }
    if (!Open()) {
      Log::Error("Analytics store " + file_.string() + " cannot be opened; events are not kept");
      if (db_) sqlite3_close(db_);
      db_ = nullptr;
    }
  }
}

EventStore::~EventStore() {
  EndSession();
  if (db_) sqlite3_close(db_);
}

bool EventStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    Log::Error(std::string("Analytics store: ") + (error ? error : "error"));
    sqlite3_free(error);
    return false;
  }
  return true;
}

bool EventStore::Open() {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return false;
  sqlite3_busy_timeout(db_, 2000);
  // auto_vacuum only takes effect on a new file; it lets a trim give the space back.
#if defined(__EMSCRIPTEN__)
  // A browser's file system has no shared memory for a write-ahead log: a rollback
  // journal keeps each commit whole there (and the folder reaches IndexedDB after it).
  if (!Exec("PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;")) return false;
#else
  if (!Exec("PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;")) return false;
#endif
  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check || sqlite3_step(check.s) != SQLITE_ROW) return false;
    const unsigned char* verdict = sqlite3_column_text(check.s, 0);
    if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") return false;
  }
  if (!Exec(kSchema)) return false;

  // Sessions a crash left open get their end now, marked as recovered.
  {
    Statement open(db_, "SELECT s.id, COALESCE((SELECT MAX(seq) FROM events e WHERE e.session = s.id), 0),"
                        " COALESCE((SELECT MAX(ts_ms) FROM events e WHERE e.session = s.id), s.started_ms)"
                        " FROM sessions s WHERE s.ended_ms IS NULL");
    if (!open) return false;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> dangling;
    while (sqlite3_step(open.s) == SQLITE_ROW)
      dangling.emplace_back(sqlite3_column_int64(open.s, 0), sqlite3_column_int64(open.s, 1),
                            sqlite3_column_int64(open.s, 2));
    for (auto& [id, lastSeq, lastTs] : dangling) {
      session_ = id;
      sequence_ = lastSeq;
      if (!Insert("session_end", {{"recovered", true}})) return false;
      Statement close(db_, "UPDATE sessions SET ended_ms = ? WHERE id = ?");
      sqlite3_bind_int64(close.s, 1, lastTs);
      sqlite3_bind_int64(close.s, 2, id);
      if (sqlite3_step(close.s) != SQLITE_DONE) return false;
    }
  }

  Statement next(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM sessions");
  if (!next || sqlite3_step(next.s) != SQLITE_ROW) return false;
  session_ = sqlite3_column_int64(next.s, 0);
  sequence_ = 0;
  Statement start(db_, "INSERT INTO sessions(id, started_ms) VALUES(?, ?)");
  sqlite3_bind_int64(start.s, 1, session_);
  sqlite3_bind_int64(start.s, 2, NowMs());
  if (sqlite3_step(start.s) != SQLITE_DONE) return false;
  ended_ = false;
  return Insert("session_start", {{"platform", PlatformName(Application::Platform())}, {"version", Application::Version()}});
}

bool EventStore::Insert(std::string_view kind, const nlohmann::json& data) {
  Statement insert(db_, "INSERT INTO events(session, seq, ts_ms, kind, data) VALUES(?, ?, ?, ?, ?)");
  if (!insert) return false;
  Event e{session_, sequence_ + 1, NowMs(), std::string(kind), data};
  const std::string text = data.dump();
  sqlite3_bind_int64(insert.s, 1, e.session);
  sqlite3_bind_int64(insert.s, 2, e.sequence);
  sqlite3_bind_int64(insert.s, 3, e.timeMs);
  sqlite3_bind_text(insert.s, 4, e.kind.data(), static_cast<int>(e.kind.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert.s, 5, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  // A single statement outside an explicit transaction is its own transaction.
  if (sqlite3_step(insert.s) != SQLITE_DONE) return false;
  sequence_ = e.sequence;
  if (observer_) observer_(e);
  return true;
}

bool EventStore::Record(std::string_view kind, const nlohmann::json& data) {
  if (!db_ || ended_) return false;
  if (!Insert(kind, data)) {
    Log::Error("Analytics store: could not record a " + std::string(kind) + " event: " + sqlite3_errmsg(db_));
    return false;
  }
  if (++sinceTrimCheck_ >= 16) {
    sinceTrimCheck_ = 0;
    Trim();
  }
  return true;
}

void EventStore::EndSession() {
  if (!db_ || ended_) return;
  Insert("session_end", {{"recovered", false}});
  Statement close(db_, "UPDATE sessions SET ended_ms = ? WHERE id = ?");
  sqlite3_bind_int64(close.s, 1, NowMs());
  sqlite3_bind_int64(close.s, 2, session_);
  sqlite3_step(close.s);
  ended_ = true;
  Trim();
}

std::int64_t EventStore::SizeBytes() const {
  if (!db_) return 0;
  Statement count(db_, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
  if (!count || sqlite3_step(count.s) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(count.s, 0);
}

void EventStore::Trim() {
  if (!db_) return;
  for (int round = 0; round < 64 && SizeBytes() > limit_; ++round) {
    // The oldest session other than the running one goes first.
    Statement oldest(db_, "SELECT MIN(id) FROM sessions WHERE id <> ?");
    sqlite3_bind_int64(oldest.s, 1, session_);
    if (sqlite3_step(oldest.s) != SQLITE_ROW || sqlite3_column_type(oldest.s, 0) == SQLITE_NULL) {
      // Only the running session is left: drop its oldest half.
      Exec("DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT (SELECT COUNT(*) / 2 FROM events))");
    } else {
      const std::int64_t id = sqlite3_column_int64(oldest.s, 0);
      Statement dropEvents(db_, "DELETE FROM events WHERE session = ?");
      sqlite3_bind_int64(dropEvents.s, 1, id);
      sqlite3_step(dropEvents.s);
      Statement dropSession(db_, "DELETE FROM sessions WHERE id = ?");
      sqlite3_bind_int64(dropSession.s, 1, id);
      sqlite3_step(dropSession.s);
    }
    Exec("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA incremental_vacuum;");
  }
}

std::vector<EventStore::Event> EventStore::ReadFile(const std::filesystem::path& file) {
  std::vector<Event> out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    EventStore reader;
    reader.db_ = db;
    out = reader.ReadAll();
    reader.db_ = nullptr;
  }
  sqlite3_close(db);
  return out;
}

nlohmann::json EventStore::ToJson(const Event& e) {
  return {{"session", e.session}, {"seq", e.sequence}, {"time_ms", e.timeMs}, {"kind", e.kind}, {"data", e.data}};
}

std::vector<EventStore::Event> EventStore::ReadAll() const {
  std::vector<Event> out;
  if (!db_) return out;
  Statement all(db_, "SELECT session, seq, ts_ms, kind, data FROM events ORDER BY id");
  while (all && sqlite3_step(all.s) == SQLITE_ROW) {
    if (sqlite3_column_type(all.s, 3) != SQLITE_TEXT || sqlite3_column_type(all.s, 4) != SQLITE_TEXT) continue;
    Event e;
    e.session = sqlite3_column_int64(all.s, 0);
    e.sequence = sqlite3_column_int64(all.s, 1);
    e.timeMs = sqlite3_column_int64(all.s, 2);
    e.kind = reinterpret_cast<const char*>(sqlite3_column_text(all.s, 3));
    e.data = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(all.s, 4)), nullptr, false);
    out.push_back(std::move(e));
  }
  return out;
}

namespace {
std::unique_ptr<EventStore>& SharedSlot() {
  static std::unique_ptr<EventStore> store;
  return store;
}
}  // namespace

EventStore& EventStore::Shared() {
  auto& slot = SharedSlot();
  const auto file = Application::PersistentDataPath() / "analytics.db";
  if (!slot || slot->file_ != file) slot = std::make_unique<EventStore>(file);
  return *slot;
}

void EventStore::CloseShared() { SharedSlot().reset(); }

}  // namespace engine
