#include "engine/services/event_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "engine/platform/application.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/services/sql_statement.h"
#include "engine/services/sqlite_heap.h"

namespace engine {
namespace {
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// While the upload's connection writes what it sent (a short update), a record waits for
// it. SQLite's own wait sleeps a millisecond and more at the first try, in the frame: a
// few hundred yields come first, then sleeps, two seconds in all.
int BusyWait(void*, int tries) {
  constexpr int kYields = 400;
  if (tries < kYields) {
    std::this_thread::yield();
    return 1;
  }
  if (tries >= kYields + 2000) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

bool ContentsBadCode(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

// A damaged store is kept for inspection with its write-ahead log beside it (under
// the kept name, where SQLite finds it), so committed events not yet copied into the
// main file are kept too.
void KeepStoreAside(const std::filesystem::path& file, const std::string& why) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  const auto aside = KeepDamagedFileAside(file);
  if (aside.empty()) return;
  const std::filesystem::path wal = file.string() + "-wal";
  if (std::filesystem::exists(std::filesystem::symlink_status(wal, ec)))
    std::filesystem::rename(wal, aside.string() + "-wal", ec);
  std::filesystem::remove(std::filesystem::path(file.string() + "-shm"), ec);
  Log::System(LogLevel::Error, "Analytics store " + file.string() + " " + why + "; kept as " + aside.string());
}


constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sessions(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER);"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, ts_ms INTEGER NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS events_session ON events(session);"
    // The install's random id and how far the upload has come (events up to that id are
    // sent); a store made before uploads existed gets it at its next open.
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Every schema object the store makes, with the statement SQLite keeps for it. Anything
// else in a store (a trigger, a view, another table or index) or one of these of another
// shape was not made by the game: such a store is treated as damaged, as a trigger can
// copy rows past the bound or make every record fail.
struct SchemaObject {
  const char* type;
  const char* name;
  const char* sql;  // nullptr: made by SQLite itself
};
constexpr SchemaObject kSchemaObjects[] = {
    {"table", "sessions", "CREATE TABLE sessions(id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER)"},
    {"table", "events",
     "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL, seq INTEGER NOT NULL, ts_ms "
     "INTEGER NOT NULL, kind TEXT NOT NULL, data TEXT NOT NULL)"},
    {"index", "events_session", "CREATE INDEX events_session ON events(session)"},
    {"table", "meta", "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"},
    {"table", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
    {"index", "sqlite_autoindex_meta_1", nullptr},
};

// Empty when every schema object of the file is one the store makes; otherwise names the
// first that is not.
std::string ForeignSchemaObject(sqlite3* db) {
  Statement all(db, "SELECT type, name, sql FROM sqlite_master");
  if (!all) return {};
  while (sqlite3_step(all.s) == SQLITE_ROW) {
    auto text = [&](int c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all.s, c));
      return t ? std::string(t) : std::string();
    };
    const std::string type = text(0), name = text(1), sql = text(2);
    const bool known = std::any_of(std::begin(kSchemaObjects), std::end(kSchemaObjects), [&](const SchemaObject& o) {
      return type == o.type && name == o.name && (o.sql ? sql == o.sql : sqlite3_column_type(all.s, 2) == SQLITE_NULL);
    });
    if (!known) return type + " \"" + name + "\"";
  }
  return {};
}

void SetBusyWait(sqlite3* db) { sqlite3_busy_handler(db, BusyWait, nullptr); }

std::string NewInstallId() {
  std::random_device random;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) id += kHex[word & 15];
  }
  return id;
}
}  // namespace

EventStore::EventStore(std::filesystem::path file, std::int64_t limitBytes) : file_(std::move(file)), limit_(limitBytes) {
  if (Open()) return;
  int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
  std::string why = !db_ ? "cannot open" : code == SQLITE_OK ? "it is read-only" : sqlite3_errmsg(db_);
  CloseDb();
  // SQLITE_ERROR here is a statement of the schema failing: tables of another shape.
  const bool damaged = contentsBad_ || ContentsBadCode(code) || code == SQLITE_ERROR;
  if (!damaged) {
    // Permissions, a full disk, a link or I/O errors say nothing about the events
    // inside: every file stays as it is, and this run records nothing.
    Log::System(LogLevel::Error, "Analytics store " + file_.string() + " cannot be used (" + why +
                                     "); it is left as it is and no events are kept in this run");
    return;
  }
  KeepStoreAside(file_, foreignObject_.empty() ? "was unreadable" : "holds a " + foreignObject_ + " the game did not make");
  contentsBad_ = false;
  foreignObject_.clear();
  if (!Open()) {
    Log::System(LogLevel::Error, "Analytics store " + file_.string() + " cannot be made; no events are kept in this run");
    CloseDb();
  }
}

EventStore::~EventStore() {
  EndSession();
  CloseDb();
}

void EventStore::CloseDb() {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool EventStore::Exec(const char* sql, bool report) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    if (report) Log::Error(std::string("Analytics store: ") + (error ? error : "error"));
    sqlite3_free(error);
    return false;
  }
  return true;
}

bool EventStore::Open() {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  (void)SqliteHeap::Install();  // before SQLite's first use, or SQLite keeps the system's heap
  if (sqlite3_open_v2(file_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK)
    return false;
  // A write-protected file opens read-only without a word; it must not pass for a
  // store that records.
  if (sqlite3_db_readonly(db_, "main") == 1) return false;
  SetBusyWait(db_);
  // auto_vacuum only takes effect on a new file; it lets a trim give the space back.
  // Failures while opening are reported once, by the constructor.
#if defined(__EMSCRIPTEN__)
  // A browser's file system has no shared memory for a write-ahead log: a rollback
  // journal keeps each commit whole there (and the folder reaches IndexedDB after it).
  const char* journal = "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;";
#else
  // The log is cut back after each checkpoint so it does not stay as large as the
  // longest stretch between two of them. Events come in the middle of a level (its start
  // and end), so a commit must not wait for the disk: with a write-ahead log, NORMAL hands
  // each commit to the system before the call returns, which a crash or kill of the game
  // cannot take back, and flushes the log at each checkpoint. Only a power cut can lose the
  // last events since the last checkpoint, never the store's consistency. FULL flushed the
  // log at every commit: half a millisecond on average here, 6 ms at worst, in the frame.
  const char* journal =
      "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
      " PRAGMA journal_size_limit=1048576;";
#endif
  if (!Exec(journal, false)) return false;
  {
    Statement check(db_, "PRAGMA quick_check");
    if (!check || sqlite3_step(check.s) != SQLITE_ROW) return false;
    const unsigned char* verdict = sqlite3_column_text(check.s, 0);
    if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
      contentsBad_ = true;
      return false;
    }
  }
  foreignObject_ = ForeignSchemaObject(db_);
  if (!foreignObject_.empty()) {
    contentsBad_ = true;
    return false;
  }
  if (!Exec(kSchema, false) || !LoadMeta()) return false;
  if (!CloseRecoveredSessions() || !StartSession()) return false;
  Trim();
  return true;
}

bool EventStore::CloseRecoveredSessions() {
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
  return true;
}

bool EventStore::StartSession() {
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
  const std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return Insert(kind, text, &data);
}

// The insert is prepared once for the connection: a record in the middle of a level then
// only binds and steps, which takes nothing from the heap once the first record is done.
bool EventStore::Insert(std::string_view kind, std::string_view text, const nlohmann::json* data) {
  if (!insert_ && sqlite3_prepare_v3(db_, "INSERT INTO events(session, seq, ts_ms, kind, data) VALUES(?, ?, ?, ?, ?)",
                                     -1, SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) != SQLITE_OK) {
    insert_ = nullptr;
    return false;
  }
  const std::int64_t sequence = sequence_ + 1, timeMs = NowMs();
  sqlite3_bind_int64(insert_, 1, session_);
  sqlite3_bind_int64(insert_, 2, sequence);
  sqlite3_bind_int64(insert_, 3, timeMs);
  sqlite3_bind_text(insert_, 4, kind.data(), static_cast<int>(kind.size()), SQLITE_STATIC);
  sqlite3_bind_text(insert_, 5, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  // A single statement outside an explicit transaction is its own transaction.
  const bool done = sqlite3_step(insert_) == SQLITE_DONE;
  sqlite3_reset(insert_);
  // Bound as static: nothing may point at the caller's text once it returns.
  sqlite3_clear_bindings(insert_);
  if (!done) return false;
  sequence_ = sequence;
  if (observer_) {
    Event e{session_, sequence, timeMs, std::string(kind),
            data ? *data : nlohmann::json::parse(text, nullptr, false), std::nullopt};
    observer_(e);
  }
  return true;
}

bool EventStore::Record(std::string_view kind, const nlohmann::json& data) {
  if (!db_ || ended_ || Full()) return false;
  return Recorded(kind, Insert(kind, data));
}

bool EventStore::RecordText(std::string_view kind, std::string_view jsonText) {
  if (!db_ || ended_ || Full()) return false;
  return Recorded(kind, Insert(kind, jsonText, nullptr));
}

bool EventStore::Recorded(std::string_view kind, bool inserted) {
  if (!inserted) {
    if (!reportedFailure_)
      Log::System(LogLevel::Error, "Analytics store: could not record a " + std::string(kind) + " event (" +
                                       sqlite3_errmsg(db_) + "); later failures are not reported");
    reportedFailure_ = true;
    return false;
  }
  // The bound is kept at every record: a session that records without end (or rows
  // added behind the store's back) cannot grow the file past it.
  Trim();
  if (recordedHook_) recordedHook_(recordedHookContext_, kind);
  return true;
}

// A full store looks again at every record whether the upload has made room.
bool EventStore::Full() {
  if (full_) Trim();
  return full_;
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

std::int64_t EventStore::UsedBytes() const {
  if (!db_) return 0;
  Statement used(db_, "SELECT (page_count - freelist_count) * page_size"
                      " FROM pragma_page_count(), pragma_freelist_count(), pragma_page_size()");
  if (!used || sqlite3_step(used.s) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(used.s, 0);
}

bool EventStore::LoadMeta() {
  {
    Statement id(db_, "SELECT value FROM meta WHERE key = 'install_id'");
    if (!id) return false;
    if (sqlite3_step(id.s) == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(id.s, 0));
      installId_ = t ? t : "";
    }
  }
  if (!installId_.empty()) return true;
  installId_ = NewInstallId();
  Statement put(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('install_id', ?)");
  if (!put) return false;
  sqlite3_bind_text(put.s, 1, installId_.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(put.s) == SQLITE_DONE;
}

std::int64_t EventStore::SentThrough(sqlite3* db) {
  Statement sent(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'sent_through'");
  return sent && sqlite3_step(sent.s) == SQLITE_ROW ? sqlite3_column_int64(sent.s, 0) : 0;
}

std::int64_t EventStore::UnsentCount() const {
  if (!db_) return 0;
  Statement count(db_, "SELECT COUNT(*) FROM events WHERE id > ?");
  sqlite3_bind_int64(count.s, 1, SentThrough(db_));
  return count && sqlite3_step(count.s) == SQLITE_ROW ? sqlite3_column_int64(count.s, 0) : 0;
}

void EventStore::Trim() {
  if (!db_ || UsedBytes() <= limit_) {
    full_ = false;
    return;
  }
  std::int64_t droppedEvents = 0, droppedUnsent = 0, droppedSessions = 0, droppedSent = 0;
  const std::int64_t sentThrough = SentThrough(db_);
  auto changed = [this] { return static_cast<std::int64_t>(sqlite3_changes(db_)); };
  // Whole sessions go, oldest first, until the rest fits; the running one stays.
  while (UsedBytes() > limit_) {
    Statement oldest(db_, "SELECT MIN(id) FROM (SELECT id FROM sessions UNION SELECT session FROM events) WHERE id <> ?");
    sqlite3_bind_int64(oldest.s, 1, session_);
    if (!oldest || sqlite3_step(oldest.s) != SQLITE_ROW || sqlite3_column_type(oldest.s, 0) == SQLITE_NULL) break;
    const std::int64_t id = sqlite3_column_int64(oldest.s, 0);
    Statement unsent(db_, "SELECT COUNT(*) FROM events WHERE session = ? AND id > ?");
    sqlite3_bind_int64(unsent.s, 1, id);
    sqlite3_bind_int64(unsent.s, 2, sentThrough);
    const std::int64_t unsentHere = unsent && sqlite3_step(unsent.s) == SQLITE_ROW ? sqlite3_column_int64(unsent.s, 0) : 0;
    if (!Exec("BEGIN")) break;
    Statement dropEvents(db_, "DELETE FROM events WHERE session = ?");
    sqlite3_bind_int64(dropEvents.s, 1, id);
    Statement dropSession(db_, "DELETE FROM sessions WHERE id = ?");
    sqlite3_bind_int64(dropSession.s, 1, id);
    const bool stepped = dropEvents && dropSession && sqlite3_step(dropEvents.s) == SQLITE_DONE;
    const std::int64_t events = stepped ? changed() : 0;
    const bool ok = stepped && sqlite3_step(dropSession.s) == SQLITE_DONE;
    if (!Exec(ok ? "COMMIT" : "ROLLBACK") || !ok) break;
    droppedEvents += events;
    droppedUnsent += unsentHere;
    ++droppedSessions;
  }
  // The running session alone is over the bound: its events already sent go, never one
  // still waiting to be sent.
  if (UsedBytes() > limit_) {
    Statement dropSent(db_, "DELETE FROM events WHERE session = ? AND id <= ?");
    sqlite3_bind_int64(dropSent.s, 1, session_);
    sqlite3_bind_int64(dropSent.s, 2, sentThrough);
    if (dropSent && sqlite3_step(dropSent.s) == SQLITE_DONE) droppedSent = changed();
  }
  if (droppedSessions > 0 || droppedSent > 0) {
    Log::System(LogLevel::Warning,
                "Analytics store over its bound of " + std::to_string(limit_) + " bytes: dropped " +
                    std::to_string(droppedEvents) + " events of " + std::to_string(droppedSessions) +
                    " earlier sessions (" + std::to_string(droppedUnsent) + " of them not yet sent) and " +
                    std::to_string(droppedSent) + " sent events of this session");
    Shrink();
  }
  // What is left is this session's unsent events: new ones are refused (and that is
  // said once) until the upload makes room.
  const bool full = UsedBytes() > limit_;
  if (full && !full_)
    Log::System(LogLevel::Warning, "Analytics store: this session's unsent events fill its bound of " +
                                       std::to_string(limit_) + " bytes; new events are not kept until they are sent");
  full_ = full;
}

void EventStore::Shrink() {
  // Freed pages only leave the file through a vacuum; a store made before incremental
  // vacuum was switched on is converted once by a full one. In WAL mode the shorter
  // file reaches the disk at the checkpoint, which then empties the log.
  bool incremental = false;
  {
    Statement mode(db_, "PRAGMA auto_vacuum");  // finished before a VACUUM may run
    incremental = mode && sqlite3_step(mode.s) == SQLITE_ROW && sqlite3_column_int(mode.s, 0) == 2;
  }
  Exec(incremental ? "PRAGMA incremental_vacuum" : "PRAGMA auto_vacuum=INCREMENTAL; VACUUM");
  Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

namespace {
std::unique_ptr<EventStore>& SharedSlot() {
  static std::unique_ptr<EventStore> store;
  return store;
}
}  // namespace

EventStore& EventStore::Shared() {
  auto& slot = SharedSlot();
  // The folder's path is built (and the folder made) only when it may have changed, not at
  // every event.
  static unsigned long long openedFor = 0;
  if (slot && openedFor == Application::PersistentDataPathVersion()) return *slot;
  openedFor = Application::PersistentDataPathVersion();
  const auto file = Application::PersistentDataPath() / "analytics.db";
  if (slot && slot->file_ == file) return *slot;
  if (DataFolder::CanWrite()) {
    slot = std::make_unique<EventStore>(file);
  } else {
    // This run keeps its hands off the data folder: a store that records nothing.
    slot.reset(new EventStore());
    slot->file_ = file;
  }
  return *slot;
}

void EventStore::CloseShared() { SharedSlot().reset(); }

}  // namespace engine
