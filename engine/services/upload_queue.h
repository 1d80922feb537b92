#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

namespace engine {

// The store's events not yet sent, read in batches on a connection of its own (the upload
// worker's, beside the game's), and how far the sending has come. Events are sent in the
// order they were stored; `MarkSent` moves the mark past a batch the collector took.
class UploadQueue {
 public:
  struct Batch {
    std::string body;  // one JSON object a line, the collector's JSONEachRow rows
    std::int64_t lastId = 0;
    int events = 0;
  };

  explicit UploadQueue(const std::filesystem::path& storeFile);
  ~UploadQueue();
  UploadQueue(const UploadQueue&) = delete;
  UploadQueue& operator=(const UploadQueue&) = delete;

  bool ok() const { return db_ != nullptr; }
  // The next batch of at most `maxEvents` unsent events; false when nothing waits.
  bool Next(int maxEvents, Batch& out);
  bool MarkSent(std::int64_t lastId);
  std::int64_t Unsent();

  // A row as the collector stores it: the event id is the install's id, the session and
  // the sequence number, so an event sent twice is the same row.
  static std::string Row(const std::string& installId, std::int64_t session, std::int64_t seq, std::int64_t timeMs,
                         std::string_view kind, std::string_view data);

 private:
  sqlite3* db_ = nullptr;
  std::string installId_;
};

}  // namespace engine
