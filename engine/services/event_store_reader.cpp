// The event store's read-only side: reading a store file without starting a session,
// checking it, and printing it.
#include <sqlite3.h>

#include <algorithm>

#include "engine/services/event_store.h"
#include "engine/services/sql_statement.h"
#include "engine/services/sqlite_heap.h"

namespace engine {
namespace {
// Both paths that open a file go through OpenForReading and close the handle before returning.
// TryReadFile lends its handle to a temporary EventStore, so ReadAllChecked does the row reading
// for a file as well as for a live store. ReadFile and ReadAll turn a failure into an empty list,
// while TryReadFile, CheckIntegrity and Dump hand back the reason. An event's data is measured for
// nesting before it is parsed.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so a \" does not end the string and brackets after it
      // stay uncounted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  // {"a":[1]} gives 2, a bare number 0.
  return deepest;
}

// The byte count keeps embedded zero bytes; SQL NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}
}  // namespace

std::vector<EventStore::Event> EventStore::ReadFile(const std::filesystem::path& file) {
  return TryReadFile(file).value_or(std::vector<Event>{});
}

namespace {
// A read-only handle that never follows a link, or why there is none.
Result<sqlite3*> OpenForReading(const std::filesystem::path& file) {
  std::error_code ec;
  // The link itself is examined, so a dangling link passes here and is refused by the open below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
    return Fail("there is no analytics store at " + file.string());
  sqlite3* db = nullptr;
  (void)SqliteHeap::Install();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed
    // after it is read.
    std::string why = "cannot open the analytics store " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return Fail(std::move(why));
  }
  return db;
}
}  // namespace

Result<std::vector<EventStore::Event>> EventStore::TryReadFile(const std::filesystem::path& file) {
  auto db = OpenForReading(file);
  if (!db) return Fail(std::move(db).error());
  EventStore reader;
  reader.db_ = *db;
  auto out = reader.ReadAllChecked();
  // The handle was only lent: `reader` must let go of it before it is closed here and its
  // destructor runs.
  reader.db_ = nullptr;
  sqlite3_close(*db);
  if (!out) return Fail("cannot read the analytics store " + file.string() + ": " + out.error());
  return out;
}

std::optional<std::string> EventStore::CheckIntegrity(const std::filesystem::path& file) {
  auto opened = OpenForReading(file);
  std::string why = opened ? std::string() : opened.error();
  sqlite3* db = opened.value_or(nullptr);
  bool ok = false;
  if (db) {
    // Scoped to this block so the statement is finalised before the close, which SQLite refuses
    // while one is outstanding.
    Statement check(db, "PRAGMA integrity_check");
    if (check && sqlite3_step(check.s) == SQLITE_ROW) {
      // A sound database yields the single row "ok"; otherwise the first problem row becomes the
      // answer.
      why = ColumnText(check.s, 0);
      ok = why == "ok";
    } else {
      why = sqlite3_errmsg(db);
    }
  }
  sqlite3_close(db);
  if (ok) return std::nullopt;
  return why;
}

nlohmann::json EventStore::ToJson(const Event& e) {
  nlohmann::json out = {{"session", e.session}, {"seq", e.sequence}, {"time_ms", e.timeMs}, {"kind", e.kind}};
  if (e.rawData)
    out["data_raw"] = *e.rawData;
  else
    out["data"] = e.data;
  return out;
}

std::string EventStore::ToJsonLine(const Event& e) {
  // Stored text is not always UTF-8; a bad byte is shown as U+FFFD rather than
  // making the line invalid.
  return ToJson(e).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> EventStore::Dump(const std::filesystem::path& file, std::ostream& out) {
  // Everything is read before the first line is printed, so a failure midway prints nothing.
  auto events = TryReadFile(file);
  if (!events) return events.error();
  for (const auto& e : *events) out << ToJsonLine(e) << '\n';
  out.flush();
  return std::nullopt;
}

std::vector<EventStore::Event> EventStore::ReadAll() const { return ReadAllChecked().value_or(std::vector<Event>{}); }

Result<std::vector<EventStore::Event>> EventStore::ReadAllChecked() const {
  std::vector<Event> out;
  if (!db_) return out;
  Statement all(db_, "SELECT session, seq, ts_ms, kind, data FROM events ORDER BY id");
  // A failed prepare skips the loop and is reported below as an error.
  int rc = all ? sqlite3_step(all.s) : SQLITE_ERROR;
  for (; rc == SQLITE_ROW; rc = sqlite3_step(all.s)) {
    Event e;
    e.session = sqlite3_column_int64(all.s, 0);
    e.sequence = sqlite3_column_int64(all.s, 1);
    e.timeMs = sqlite3_column_int64(all.s, 2);
    e.kind = ColumnText(all.s, 3);
    std::string text = ColumnText(all.s, 4);
    // Parsing is iterative, but using a parsed value (printing, comparing, freeing) is
    // recursive: anything nested deeper than an event ever is stays text.
    if (NestingDepth(text) <= kMaxDataDepth) e.data = nlohmann::json::parse(text, nullptr, false);
    // Text that was too deep was never parsed, leaving `data` null rather than discarded, hence
    // the second depth test. A stored "null" parses normally and sets no rawData.
    if (e.data.is_discarded() || NestingDepth(text) > kMaxDataDepth) {
      e.data = nullptr;
      e.rawData = std::move(text);
    }
    out.push_back(std::move(e));
  }
  // Any other ending discards the rows already read, so a partial list never passes for a complete
  // one.
  if (rc != SQLITE_DONE) return Fail(sqlite3_errmsg(db_));
  return out;
}

}  // namespace engine
