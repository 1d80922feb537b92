/*
 * Moves stored analytics events to an HTTP collector as JSON rows, in two builds of the same
 * interface. Natively, a Worker thread sleeps on a condition variable, takes batches from an
 * UploadQueue, posts them with libcurl and marks a batch sent after the collector has accepted it.
 * In a browser, SendNext starts one fetch and beeline_upload_done, called back by the page, marks
 * the batch and starts the next. Both paths share the permissions and counters in State(), which
 * outlive a Start or Stop. Marking follows sending, so an interrupted batch is sent again rather
 * than lost.
 */
#include "engine/services/analytics_upload.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/services/upload_queue.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <curl/curl.h>

#include <condition_variable>
#include <thread>
#endif

namespace engine {

// Later assignments win, so the order of these lines is the precedence. An address or user
// variable that is set but empty counts as absent and leaves the earlier value in place.
UploadSettings UploadSettingsForRun(const std::string& authoredUrl, const std::string& cliUrl) {
  UploadSettings s;
  s.url = authoredUrl;
  if (const char* url = std::getenv("BEELINE_ANALYTICS_URL"); url && *url) s.url = url;
  if (!cliUrl.empty()) s.url = cliUrl;
  if (const char* user = std::getenv("BEELINE_ANALYTICS_USER"); user && *user) s.user = user;
  if (const char* password = std::getenv("BEELINE_ANALYTICS_PASSWORD")) s.password = password;
  return s;
}

namespace {
// Puts the insert statement in the address, which leaves the request body for the rows alone.
// Bytes other than letters, digits, '_', '.' and '-' become %XX: a space (0x20) gives kHex[2] and
// kHex[0], so "%20". The loop takes unsigned char because a negative value would be invalid for
// isalnum and for the table index.
std::string QueryUrl(const UploadSettings& s) {
  std::string query = "INSERT INTO " + s.table + " FORMAT JSONEachRow";
  std::string encoded;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const unsigned char c : query) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // An address that already has parameters is extended with '&', otherwise '?' opens the list.
  return s.url + (s.url.find('?') == std::string::npos ? "?" : "&") + "query=" + encoded;
}

// What both sides share: the counters and the two permissions.
struct Shared {
  // Atomic because the main thread writes the permissions while the worker reads them between
  // batches, without a lock.
  std::atomic<bool> playerAllowed{true};
  std::atomic<bool> trackingAllowed{true};
  std::atomic<std::int64_t> eventsSent{0}, batchesSent{0}, failures{0};
  bool Allowed() const { return playerAllowed && trackingAllowed; }
};
Shared& State() {
  static Shared s;
  return s;
}

// A batch cut short on purpose: its first half, which the collector may keep.
std::string FirstHalfOf(const std::string& body) {
  // Counts rows by their newlines and rounds down: "a\nb\nc\n" has 3, so one row is kept, at
  // becomes 2 and "a\n" is returned. A single row gives an empty body.
  std::size_t lines = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) / 2, at = 0;
  for (std::size_t i = 0; i < lines; ++i) at = body.find('\n', at) + 1;
  return body.substr(0, at);
}
}  // namespace

#if !defined(__EMSCRIPTEN__)
namespace {
// Set when the worker stops: a transfer still running (a collector that is slow to answer)
// is abandoned, so quitting never waits for it.
std::atomic<bool> g_abandon{false};
// libcurl calls this during a transfer, and a nonzero return makes it end with
// CURLE_ABORTED_BY_CALLBACK, which Post turns into its own message.
int AbandonWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_abandon ? 1 : 0; }

// Keeps the start of the answer for an error message, under 1024 bytes however much arrives. The
// full size is returned even when data is dropped, because libcurl treats a smaller number as a
// write error and fails the transfer.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* out) {
  auto* text = static_cast<std::string*>(out);
  if (text->size() < 512) text->append(data, std::min<std::size_t>(size * count, 512));
  return size * count;
}

class Worker {
 public:
  Worker(std::filesystem::path file, UploadSettings settings) : file_(std::move(file)), settings_(std::move(settings)) {
    // Started in the body, when the other members are already initialised, since Run uses them at
    // once.
    thread_ = std::thread([this] { Run(); });
  }
  ~Worker() {
    {
      // The flag is set under the mutex so the worker cannot check it, miss the notification and
      // then go to sleep.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    g_abandon = true;
    wake_.notify_one();
    thread_.join();
    // Cleared only after the join, so the old transfer surely sees it, while a later worker or a
    // direct Post is not aborted.
    g_abandon = false;
  }
  void Kick() {
    {
      std::lock_guard lock(mutex_);
      kicked_ = true;
    }
    wake_.notify_one();
  }
  // Ends the back-off, asks for one more round and waits for it, up to `within`.
  void Flush(std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    // A round already running may have read the queue before the newest events, so it does not
    // count. With rounds_ at 4, an idle worker is awaited until 5 and a busy one until 6.
    const auto round = rounds_ + 1 + (busy_ ? 1 : 0);
    kicked_ = true;
    retryAt_ = {};
    wake_.notify_one();
    done_.wait_for(lock, within, [&] { return rounds_ >= round; });
  }

 private:
  void Run() {
    std::unique_ptr<UploadQueue> queue;
    std::unique_lock lock(mutex_);
    for (;;) {
      // Kicks wait out a back-off; the first round needs none (what earlier runs left).
      wake_.wait_until(lock, retryAt_ == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() + std::chrono::hours(1) : retryAt_, [&] {
        // Three things end the wait: a stop, a kick outside a back-off, or the end of a back-off
        // even without a kick. The result of the wait is not looked at, so an idle hour also leads
        // to a round.
        return stop_ || (kicked_ && std::chrono::steady_clock::now() >= retryAt_) ||
               (retryAt_ != std::chrono::steady_clock::time_point{} && std::chrono::steady_clock::now() >= retryAt_);
      });
      if (stop_) return;
      // Cleared before the lock is released, so a kick that arrives during the round is kept and
      // causes another one.
      kicked_ = false;
      busy_ = true;
      // Sending runs unlocked, otherwise Kick on the main thread would block for as long as a
      // transfer takes.
      lock.unlock();
      if (!queue || !queue->ok()) queue = std::make_unique<UploadQueue>(file_);
      // A queue that did not open, or a missing permission, is not a failure: no back-off starts,
      // and the next round looks again.
      const bool failed = queue->ok() && State().Allowed() && !SendAll(*queue);
      lock.lock();
      busy_ = false;
      ++rounds_;
      if (failed) {
        // With the default settings the waits are 1, 2, 4 seconds and so on up to 256, then 300
        // from the tenth failure in a row.
        backOff_ = backOff_.count() == 0 ? settings_.firstBackOff : std::min(backOff_ * 2, settings_.longestBackOff);
        retryAt_ = std::chrono::steady_clock::now() + backOff_;
      } else {
        backOff_ = {};
        retryAt_ = {};
      }
      done_.notify_all();
    }
  }

  // True when everything waiting was sent.
  bool SendAll(UploadQueue& queue) {
    UploadQueue::Batch batch;
    while (State().Allowed() && queue.Next(settings_.batchEvents, batch)) {
      // With faultEvery at 3, batches 3, 6 and 9 are cut. A resend counts as a new batch, so it
      // gets through unless faultEvery is 1.
      const bool cut = settings_.faultEvery > 0 && ++batchNumber_ % settings_.faultEvery == 0;
      std::optional<std::string> problem;
      if (cut) {
        // Half a batch reaches the collector and its answer is never heard.
        (void)AnalyticsUpload::Post(settings_, FirstHalfOf(batch.body));
        problem = "cut short on purpose";
      } else {
        problem = AnalyticsUpload::Post(settings_, batch.body);
      }
      if (problem) {
        ++State().failures;
        // Logged once per run of failures; the next accepted batch arms the message again.
        if (!reported_) Log::System(LogLevel::Warning, "Analytics upload: " + *problem + "; the events wait and are sent later");
        reported_ = true;
        return false;
      }
      // If the mark cannot be written the round fails and backs off, as going on would fetch and
      // send the same batch again at once.
      if (!queue.MarkSent(batch.lastId)) return false;
      reported_ = false;
      State().eventsSent += batch.events;
      ++State().batchesSent;
      std::lock_guard lock(mutex_);
      // Checked after each batch so that a long queue does not hold up the destructor's join.
      if (stop_) return true;
    }
    return true;
  }

  std::filesystem::path file_;
  UploadSettings settings_;
  // Guards stop_, kicked_, busy_, rounds_ and the back-off values. reported_ and batchNumber_ are
  // used by the worker thread alone and need no lock.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  bool stop_ = false, kicked_ = true, busy_ = false, reported_ = false;
  long long rounds_ = 0, batchNumber_ = 0;
  std::chrono::milliseconds backOff_{0};
  std::chrono::steady_clock::time_point retryAt_{};
  std::thread thread_;
};

std::unique_ptr<Worker>& TheWorker() {
  static std::unique_ptr<Worker> worker;
  return worker;
}
}  // namespace

std::optional<std::string> AnalyticsUpload::Post(const UploadSettings& settings, const std::string& body) {
  // Runs once per process, and its result is remembered: if it fails, later calls report the same
  // problem.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return "libcurl did not start";
  CURL* curl = curl_easy_init();
  if (!curl) return "libcurl did not start";
  const std::string url = QueryUrl(settings);
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy this data, so body must stay alive until the transfer ends.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // Keeps libcurl from using signals for its timeouts, which is needed when transfers run outside
  // the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed; its status is not 200, so it is reported as a refusal.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Progress reporting is off by default, and AbandonWhenStopping would not be called without
  // this.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbandonWhenStopping);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // Without a password no credentials are sent, and the user name is left out too.
  if (!settings.password.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  }
  // No "Expect: 100-continue" wait before a large batch.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  headers = curl_slist_append(headers, "Content-Type: text/plain");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = curl_easy_perform(curl);
  // The list must outlive the transfer, as libcurl keeps only a pointer to it.
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code == CURLE_ABORTED_BY_CALLBACK) return "the game quit before the collector answered";
  if (code != CURLE_OK) return std::string("the collector was not reached (") + curl_easy_strerror(code) + ")";
  if (status != 200) {
    // The collector's answer names what it refused; the first line is enough.
    answer = answer.substr(0, answer.find('\n'));
    return "the collector answered " + std::to_string(status) + " (" + answer.substr(0, 200) + ")";
  }
  return std::nullopt;
}

void AnalyticsUpload::Start(const std::filesystem::path& storeFile, UploadSettings settings) {
  // Joins a previous worker before another starts, so two never send from the store together. With
  // an empty address this simply ends uploading.
  TheWorker().reset();
  if (settings.url.empty()) return;
  TheWorker() = std::make_unique<Worker>(storeFile, std::move(settings));
}

void AnalyticsUpload::Kick() {
  if (auto& w = TheWorker()) w->Kick();
}

void AnalyticsUpload::Stop(std::chrono::milliseconds flushFor) {
  auto& w = TheWorker();
  if (!w) return;
  // Skipped without permission, because the round would send nothing.
  if (State().Allowed()) w->Flush(flushFor);
  w.reset();
}

bool AnalyticsUpload::Running() { return TheWorker() != nullptr; }

#else  // the browser: the page's fetch, one batch at a time, on the main thread

namespace {
// State of the browser path. It has no lock because fetch callbacks, timers and calls from the
// game share the main thread.
struct Page {
  std::unique_ptr<UploadQueue> queue;
  std::filesystem::path file;
  UploadSettings settings;
  bool inFlight = false, waiting = false;
  std::int64_t inFlightLast = 0;
  int inFlightEvents = 0;
  double retryAtMs = 0;
  double backOffMs = 0;
  long long batchNumber = 0;
};
std::unique_ptr<Page>& ThePage() {
  static std::unique_ptr<Page> page;
  return page;
}

// A keepalive request outlives the page, but a browser takes at most 64 KiB of them.
EM_JS(void, beeline_fetch_batch, (const char* url, const char* body), {
  var text = UTF8ToString(body);
  fetch(UTF8ToString(url), {method: 'POST', body: text, mode: 'cors', keepalive: text.length < 60000})
      .then(function(r) { return r.text().then(function(t) { Module._beeline_upload_done(r.ok ? 1 : 0); }); })
      .catch(function() { Module._beeline_upload_done(0); });
});
EM_JS(void, beeline_beacon_batch, (const char* url, const char* body), {
  if (navigator.sendBeacon) navigator.sendBeacon(UTF8ToString(url), new Blob([UTF8ToString(body)], {type: 'text/plain'}));
});
EM_JS(void, beeline_watch_page_leave, (), {
  if (Module.beelineLeaveWatched) return;
  Module.beelineLeaveWatched = true;
  var leave = function() { Module._beeline_upload_beacon(); };
  addEventListener('pagehide', leave);
  document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') leave(); });
});

// Sends at most one batch and returns. The chain goes on through beeline_upload_done until the
// queue is empty, a permission is missing or a back-off begins.
void SendNext() {
  auto& p = ThePage();
  if (!p || p->inFlight || !State().Allowed()) return;
  if (emscripten_get_now() < p->retryAtMs) {
    // One timer is enough for a back-off, however many kicks arrive meanwhile. The cast drops the
    // fraction, so 1 is added: 999.6 ms left gives a 1000 ms timer, which does not fire early. The
    // callback looks the page up again, since Stop may have destroyed it.
    if (!p->waiting) {
      p->waiting = true;
      emscripten_async_call([](void*) { ThePage() ? (ThePage()->waiting = false, SendNext()) : void(); }, nullptr,
                            static_cast<int>(p->retryAtMs - emscripten_get_now()) + 1);
    }
    return;
  }
  if (!p->queue || !p->queue->ok()) p->queue = std::make_unique<UploadQueue>(p->file);
  UploadQueue::Batch batch;
  if (!p->queue->Next(p->settings.batchEvents, batch)) return;
  p->inFlight = true;
  p->inFlightLast = batch.lastId;
  p->inFlightEvents = batch.events;
  const std::string url = QueryUrl(p->settings);
  // The script copies both strings before it returns, so the locals may go out of scope while the
  // request runs.
  beeline_fetch_batch(url.c_str(), batch.body.c_str());
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void beeline_upload_done(int ok) {
  auto& p = ThePage();
  // An answer can arrive after Stop; it is dropped and the batch stays unsent.
  if (!p) return;
  p->inFlight = false;
  if (ok && p->queue && p->queue->MarkSent(p->inFlightLast)) {
    State().eventsSent += p->inFlightEvents;
    ++State().batchesSent;
    p->backOffMs = 0;
    p->retryAtMs = 0;
    SendNext();
    return;
  }
  // Reached for a refused batch and also for an accepted one that could not be marked.
  ++State().failures;
  p->backOffMs = p->backOffMs == 0 ? static_cast<double>(p->settings.firstBackOff.count())
                                   : std::min(p->backOffMs * 2, static_cast<double>(p->settings.longestBackOff.count()));
  p->retryAtMs = emscripten_get_now() + p->backOffMs;
  // The retry time now lies ahead, so this call sets the timer rather than sending.
  SendNext();
}

// The page is being left or hidden: what waits goes with sendBeacon, which outlives the
// page. Its answer is never known, so the events stay unsent and go again at the next
// start (the collector keeps each once).
// A beacon carries at most 64 KiB: the oldest events that fit.
extern "C" EMSCRIPTEN_KEEPALIVE void beeline_upload_beacon() {
  auto& p = ThePage();
  if (!p || !State().Allowed()) return;
  if (!p->queue || !p->queue->ok()) p->queue = std::make_unique<UploadQueue>(p->file);
  UploadQueue::Batch batch;
  if (!p->queue->Next(p->settings.batchEvents, batch)) return;
  constexpr std::size_t kBeaconBytes = 60000;
  // Cuts after the last newline at or before byte 60000, so rows stay whole: a newline at 59800
  // leaves 59801 bytes. If there is none, npos + 1 wraps to 0 and nothing is sent.
  if (batch.body.size() > kBeaconBytes) batch.body.resize(batch.body.rfind('\n', kBeaconBytes) + 1);
  if (!batch.body.empty()) beeline_beacon_batch(QueryUrl(p->settings).c_str(), batch.body.c_str());
}

extern "C" EMSCRIPTEN_KEEPALIVE int beeline_upload_sent() { return static_cast<int>(State().eventsSent.load()); }

std::optional<std::string> AnalyticsUpload::Post(const UploadSettings&, const std::string&) {
  return "a page sends with fetch, not Post";
}

void AnalyticsUpload::Start(const std::filesystem::path& storeFile, UploadSettings settings) {
  ThePage().reset();
  if (settings.url.empty()) return;
  ThePage() = std::make_unique<Page>();
  ThePage()->file = storeFile;
  ThePage()->settings = std::move(settings);
  // The listeners are installed once per page and survive Stop, which is why the beacon handler
  // checks for a missing page.
  beeline_watch_page_leave();
  SendNext();
}

void AnalyticsUpload::Kick() { SendNext(); }

void AnalyticsUpload::Stop(std::chrono::milliseconds) {
  // Must come before the reset, as the beacon reads its queue and settings from the page. Nothing
  // is waited for here, so the time limit is unused.
  beeline_upload_beacon();
  ThePage().reset();
}

bool AnalyticsUpload::Running() { return ThePage() != nullptr; }
#endif

void AnalyticsUpload::SetPlayerAllowed(bool allowed) {
  // Withdrawing permission takes effect before the next batch; a request already under way is not
  // cancelled.
  State().playerAllowed = allowed;
  if (allowed) Kick();
}
void AnalyticsUpload::SetTrackingAllowed(bool allowed) {
  State().trackingAllowed = allowed;
  if (allowed) Kick();
}
bool AnalyticsUpload::Allowed() { return State().Allowed(); }

UploadStats AnalyticsUpload::Stats() {
  // The counters are read one after another, so a batch finishing in between can show in one and
  // not in another.
  return {State().eventsSent.load(), State().batchesSent.load(), State().failures.load()};
}

void AnalyticsUpload::OnRecorded(void*, std::string_view kind) {
  if (kind == "level_result" || kind == "session_end") Kick();
}

}  // namespace engine
