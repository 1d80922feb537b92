#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Where and how the store's events are sent: a collector's HTTP address (ClickHouse's
// HTTP interface; empty: nothing is sent), the user it knows the game as and that
// user's password (a setting, never part of the game).
struct UploadSettings {
  std::string url;
  std::string user = "beeline_game";
  std::string password;
  std::string table = "beeline_ingest.events";
  int batchEvents = 500;
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds firstBackOff{1000};
  std::chrono::milliseconds longestBackOff{300000};
  // For the simulator and the tests: every faultEvery-th batch (0: none) is cut after
  // half its rows and reported as failed, so the whole batch is sent again.
  int faultEvery = 0;
};

// The settings of this run: the authored collector address (assets/Settings/
// Analytics.json, "CollectorUrl", empty as shipped), then
// BEELINE_ANALYTICS_URL, then `cliUrl` (--analytics-url) when not empty; the password
// from BEELINE_ANALYTICS_PASSWORD, the user from BEELINE_ANALYTICS_USER.
UploadSettings UploadSettingsForRun(const std::string& authoredUrl, const std::string& cliUrl);

struct UploadStats {
  std::int64_t eventsSent = 0;
  std::int64_t batchesSent = 0;
  std::int64_t failures = 0;
};

// Sends the store's unsent events in batches, never waiting in a frame: a worker thread
// with libcurl natively, the page's fetch in a browser (and sendBeacon as it is left).
// A batch the collector did not take stays unsent and is tried again after a back-off
// that doubles with each failure. Everything here is called on the main thread.
class AnalyticsUpload {
 public:
  // Starts sending the store file's events (at once: what earlier runs left is sent
  // first). Does nothing when the settings name no collector.
  static void Start(const std::filesystem::path& storeFile, UploadSettings settings);
  // Asks for what waits to be sent soon (a level's end, a pause); takes nothing from
  // the heap and never waits.
  static void Kick();
  // The player's analytics switch and the platform's tracking authorisation: while
  // either says no, nothing is sent (events still wait in the store).
  static void SetPlayerAllowed(bool allowed);
  static void SetTrackingAllowed(bool allowed);
  static bool Allowed();
  // Tries once more to send what waits, for at most `flushFor`, then stops the worker.
  static void Stop(std::chrono::milliseconds flushFor = std::chrono::milliseconds(2000));
  static bool Running();
  static UploadStats Stats();
  // The store's hook: a level's end and a session's end ask for an upload.
  static void OnRecorded(void*, std::string_view kind);
  // Sends one batch body to a collector and waits for the answer (the worker's and the
  // simulator's way). The problem when it was not taken, nothing when it was.
  [[nodiscard]] static std::optional<std::string> Post(const UploadSettings& settings, const std::string& body);
};

}  // namespace engine
