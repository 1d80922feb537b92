#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The on-device store of analytics and social events, an SQLite database in the data
// folder, kept the way analytics SDKs keep theirs: every event carries its session id, a
// sequence number within the session and a time stamp, and is committed in its own
// transaction before the call returns, so a crash loses nothing already recorded.
// Opening the store starts a session; a session that a crash left without its end gets
// one then. The store is bounded: past its limit, the oldest sessions are dropped first,
// then the running session's events already sent; its unsent events are never dropped
// (new ones are refused instead, until the upload makes room).
class EventStore {
 public:
  struct Event {
    std::int64_t session = 0;
    std::int64_t sequence = 0;
    std::int64_t timeMs = 0;  // milliseconds since 1970, UTC
    std::string kind;
    nlohmann::json data;
    // The stored text when it is not JSON the reader takes (invalid, or nested deeper
    // than kMaxDataDepth); `data` is null then.
    std::optional<std::string> rawData;
  };

  static constexpr int kMaxDataDepth = 64;

  static constexpr std::int64_t kDefaultLimitBytes = 5 * 1024 * 1024;

  // Opens (or creates) the database file and starts a session. A file that opens but
  // whose contents are not a store is kept aside (with its -wal) and a fresh one is
  // made. A file that cannot be reached (permissions, a full disk, I/O errors, a link)
  // is left exactly as it is and the store records nothing; that is said once.
  explicit EventStore(std::filesystem::path file, std::int64_t limitBytes = kDefaultLimitBytes);
  ~EventStore();  // ends the session
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  bool ok() const { return db_ != nullptr; }
  std::int64_t session() const { return session_; }
  const std::filesystem::path& file() const { return file_; }
  // The install's random id, made with the store (no device id): with the session and
  // the sequence number it names an event uniquely, wherever it is sent.
  const std::string& installId() const { return installId_; }
  // Events recorded and not yet sent to a collector.
  std::int64_t UnsentCount() const;
  // The id of the last event sent (events are sent in their order) of an open store file.
  static std::int64_t SentThrough(sqlite3* db);

  // Records one event; false (and a log line) when it could not be stored. Not
  // [[nodiscard]]: the store reports its own failures, and an analytics call goes on
  // either way; the result is for the callers that check what was stored.
  bool Record(std::string_view kind, const nlohmann::json& data);
  // The same for data already written as a JSON object's text (the caller vouches for it),
  // which leaves out building and writing a JSON value: what a record in a level's frames
  // uses, as it then takes nothing from the heap.
  bool RecordText(std::string_view kind, std::string_view jsonText);
  void EndSession();

  // The events of a store file, read without starting a session and without following
  // a link (empty when there is no readable store).
  static std::vector<Event> ReadFile(const std::filesystem::path& file);
  // The same, or why there are none (missing, unreadable, not a store).
  static Result<std::vector<Event>> TryReadFile(const std::filesystem::path& file);
  // What is wrong with the file as a store SQLite finds whole, nothing when it is whole.
  [[nodiscard]] static std::optional<std::string> CheckIntegrity(const std::filesystem::path& file);
  static nlohmann::json ToJson(const Event& e);
  // One line of JSON for the event, whatever its kind or data hold (never throws).
  static std::string ToJsonLine(const Event& e);
  // Prints every event of the file as JSON lines. The problem when the file is missing
  // or is not a readable store (nothing is printed then), nothing when printed.
  [[nodiscard]] static std::optional<std::string> Dump(const std::filesystem::path& file, std::ostream& out);

  // Every stored event in order, the size of the file, and the part of it in use.
  std::vector<Event> ReadAll() const;
  std::int64_t SizeBytes() const;
  std::int64_t UsedBytes() const;

  // Called with each event as it is recorded (the headless program prints them).
  void SetObserver(std::function<void(const Event&)> observer) { observer_ = std::move(observer); }
  // Called with each recorded event's kind, without building the event: what the upload
  // listens to inside a level's frames.
  void SetRecordedHook(void (*hook)(void*, std::string_view kind), void* context) {
    recordedHook_ = hook;
    recordedHookContext_ = context;
  }

  // The store of the current data folder, opened on first use.
  static EventStore& Shared();
  static void CloseShared();  // ends the session; the next Shared() opens a new one

 private:
  [[nodiscard]] bool Open();
  bool Exec(const char* sql, bool report = true);
  bool Insert(std::string_view kind, const nlohmann::json& data);
  bool Insert(std::string_view kind, std::string_view text, const nlohmann::json* data);
  bool Recorded(std::string_view kind, bool inserted);
  void CloseDb();
  bool CloseRecoveredSessions();
  bool StartSession();
  void Trim();
  void Shrink();
  bool LoadMeta();
  bool Full();
  Result<std::vector<Event>> ReadAllChecked() const;

  std::filesystem::path file_;
  std::int64_t limit_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;  // prepared at the first record, kept until the close
  std::int64_t session_ = 0;
  std::int64_t sequence_ = 0;
  bool ended_ = false;
  bool contentsBad_ = false;      // set by Open when the file opened and is not a store
  std::string foreignObject_;     // set by Open: a schema object the store did not make
  std::string installId_;
  bool full_ = false;             // this session's unsent events fill the bound
  void (*recordedHook_)(void*, std::string_view) = nullptr;
  void* recordedHookContext_ = nullptr;
  bool reportedFailure_ = false;  // a failed record is said once
  std::function<void(const Event&)> observer_;

  EventStore() : limit_(0), ended_(true) {}  // a reader over an open handle
};

}  // namespace engine
