#include "engine/services/upload_queue.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "engine/services/event_store.h"
#include "engine/services/sql_statement.h"
#include "engine/services/sqlite_heap.h"

namespace engine {

UploadQueue::UploadQueue(const std::filesystem::path& storeFile) {
  (void)SqliteHeap::Install();
  // Never makes a store: the game's own connection does that.
  if (sqlite3_open_v2(storeFile.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 5000);  // the worker may wait; the game must not
#if !defined(__EMSCRIPTEN__)
  // As the game's connection: a commit of the sent mark does not wait for the disk, so
  // it holds the store's write lock for as short as can be. A mark lost to a power cut
  // only sends a batch again, which the collector keeps once.
  sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
#endif
  Statement id(db_, "SELECT value FROM meta WHERE key = 'install_id'");
  if (id && sqlite3_step(id.s) == SQLITE_ROW && sqlite3_column_text(id.s, 0))
    installId_ = reinterpret_cast<const char*>(sqlite3_column_text(id.s, 0));
  if (installId_.empty()) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

UploadQueue::~UploadQueue() { sqlite3_close(db_); }

std::string UploadQueue::Row(const std::string& installId, std::int64_t session, std::int64_t seq, std::int64_t timeMs,
                             std::string_view kind, std::string_view data) {
  const auto parsed = nlohmann::json::parse(data, nullptr, false);
  std::string level;
  if (parsed.is_object()) {
    auto it = parsed.find("level");
    if (it != parsed.end() && it->is_string()) level = it->get<std::string>();
  }
  const nlohmann::json row = {
      {"event_id", installId + ":" + std::to_string(session) + ":" + std::to_string(seq)},
      {"install_id", installId},
      {"session", session},
      {"seq", seq},
      {"time", timeMs / 1000},
      {"time_ms", timeMs},
      {"kind", std::string(kind)},
      {"level", level},
      {"data", std::string(data)},
  };
  return row.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool UploadQueue::Next(int maxEvents, Batch& out) {
  out = Batch{};
  if (!db_) return false;
  Statement next(db_, "SELECT id, session, seq, ts_ms, kind, data FROM events WHERE id > ? ORDER BY id LIMIT ?");
  if (!next) return false;
  sqlite3_bind_int64(next.s, 1, EventStore::SentThrough(db_));
  sqlite3_bind_int(next.s, 2, maxEvents);
  auto text = [&](int c) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(next.s, c));
    return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(next.s, c))) : std::string_view();
  };
  while (sqlite3_step(next.s) == SQLITE_ROW) {
    out.lastId = sqlite3_column_int64(next.s, 0);
    out.body += Row(installId_, sqlite3_column_int64(next.s, 1), sqlite3_column_int64(next.s, 2),
                    sqlite3_column_int64(next.s, 3), text(4), text(5));
    out.body += '\n';
    ++out.events;
  }
  return out.events > 0;
}

bool UploadQueue::MarkSent(std::int64_t lastId) {
  if (!db_) return false;
  // Never backwards: a mark only moves on.
  Statement mark(db_, "INSERT INTO meta(key, value) VALUES('sent_through', ?1) ON CONFLICT(key) DO UPDATE SET value ="
                      " MAX(CAST(value AS INTEGER), ?1)");
  if (!mark) return false;
  sqlite3_bind_int64(mark.s, 1, lastId);
  return sqlite3_step(mark.s) == SQLITE_DONE;
}

std::int64_t UploadQueue::Unsent() {
  if (!db_) return 0;
  Statement count(db_, "SELECT COUNT(*) FROM events WHERE id > ?");
  if (!count) return 0;
  sqlite3_bind_int64(count.s, 1, EventStore::SentThrough(db_));
  return sqlite3_step(count.s) == SQLITE_ROW ? sqlite3_column_int64(count.s, 0) : 0;
}

}  // namespace engine
