#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace engine {

// The on-device store of analytics and social events, an SQLite database in the data
// folder, kept the way analytics SDKs keep theirs: every event carries its session id, a
// sequence number within the session and a time stamp, and is committed in its own
// transaction before the call returns, so a crash loses nothing already recorded.
// Opening the store starts a session; a session that a crash left without its end gets
// one then. The store is bounded: past its limit, the oldest sessions are dropped first.
class EventStore {
 public:
  struct Event {
    std::int64_t session = 0;
    std::int64_t sequence = 0;
    std::int64_t timeMs = 0;  // milliseconds since 1970, UTC
    std::string kind;
    nlohmann::json data;
  };

  static constexpr std::int64_t kDefaultLimitBytes = 5 * 1024 * 1024;

  // Opens (or creates) the database file and starts a session. A file that is not a
  // readable store is kept aside and a fresh one is made.
  explicit EventStore(std::filesystem::path file, std::int64_t limitBytes = kDefaultLimitBytes);
  ~EventStore();  // ends the session
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  bool ok() const { return db_ != nullptr; }
  std::int64_t session() const { return session_; }

  // Records one event; false (and a log line) when it could not be stored. Not
  // [[nodiscard]]: the store reports its own failures, and an analytics call goes on
  // either way; the result is for the callers that check what was stored.
  bool Record(std::string_view kind, const nlohmann::json& data);
  void EndSession();

  // The events of a store file, read without starting a session (empty when there is no
  // readable store).
  static std::vector<Event> ReadFile(const std::filesystem::path& file);
  static nlohmann::json ToJson(const Event& e);

  // Every stored event in order, and the stored size.
  std::vector<Event> ReadAll() const;
  std::int64_t SizeBytes() const;

  // Called with each event as it is recorded (the headless program prints them).
  void SetObserver(std::function<void(const Event&)> observer) { observer_ = std::move(observer); }

  // The store of the current data folder, opened on first use.
  static EventStore& Shared();
  static void CloseShared();  // ends the session; the next Shared() opens a new one

 private:
  [[nodiscard]] bool Open();
  bool Exec(const char* sql);
  bool Insert(std::string_view kind, const nlohmann::json& data);
  void Trim();

  std::filesystem::path file_;
  std::int64_t limit_;
  sqlite3* db_ = nullptr;
  std::int64_t session_ = 0;
  std::int64_t sequence_ = 0;
  bool ended_ = false;
  int sinceTrimCheck_ = 0;
  std::function<void(const Event&)> observer_;

  EventStore() : limit_(0), ended_(true) {}  // a reader over an open handle
};

}  // namespace engine
