// The analytics upload beside the game: what a level's end costs the main thread (its
// result recorded, the upload asked for) while the worker sends to a collector on
// 127.0.0.1 and writes what it sent into the same store. The target: no heap allocation
// on the main thread, and no record that waits long on the worker.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/log.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/event_store.h"
#include "engine/services/sqlite_heap.h"

namespace {
// Allocations by thread: the main thread's apart from everyone else's.
std::atomic<long long> g_mainAllocations{0}, g_otherAllocations{0};
thread_local bool t_isMain = false;
void Count() { (t_isMain ? g_mainAllocations : g_otherAllocations).fetch_add(1, std::memory_order_relaxed); }
}  // namespace

void* operator new(std::size_t n) {
  Count();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
// A collector that takes everything: reads a request, answers 200.
class Collector {
 public:
  Collector() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string in;
        char buf[8192];
        for (;;) {
          const ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          in.append(buf, static_cast<std::size_t>(n));
          const auto end = in.find("\r\n\r\n");
          if (end == std::string::npos) continue;
          const auto at = in.find("Content-Length: ");
          const std::size_t length = at == std::string::npos ? 0 : std::stoul(in.substr(at + 16));
          if (in.size() >= end + 4 + length) break;
        }
        static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  ~Collector() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};
}  // namespace

static void BM_LevelEnd_WithTheUploadSending(benchmark::State& state) {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  const auto dir = std::filesystem::temp_directory_path() / ("beeline_upload_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Collector collector;
  long long mainAllocations = 0, sqliteAllocations = 0, records = 0;
  std::vector<double> micros;
  micros.reserve(1 << 16);
  {
    engine::EventStore store(dir / "analytics.db", 64 * 1024 * 1024);
    store.SetRecordedHook(&engine::AnalyticsUpload::OnRecorded, nullptr);
    engine::UploadSettings settings;
    settings.url = collector.url();
    if (state.range(0) == 1) engine::AnalyticsUpload::Start(store.file(), settings);
    static constexpr char kText[] = R"({"followers":28,"knock_backs":1,"level":"Level06","seconds":32.8})";
    // The first records prepare the store's statements: not a level's end of a running game.
    for (int i = 0; i < 8; ++i) store.RecordText("level_result", kText);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    t_isMain = true;
    const long long a0 = g_mainAllocations.load(), s0 = engine::SqliteHeap::SystemAllocations();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      store.RecordText("level_result", kText);  // asks for an upload: the worker sends as this goes on
      if (micros.size() < micros.capacity())
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      ++records;
    }
    mainAllocations = g_mainAllocations.load() - a0;
    sqliteAllocations = engine::SqliteHeap::SystemAllocations() - s0;
    t_isMain = false;
    engine::AnalyticsUpload::Stop(std::chrono::milliseconds(5000));
    state.counters["unsent_left"] = static_cast<double>(store.UnsentCount());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["main_thread_allocs"] = static_cast<double>(mainAllocations);
  // SQLite's blocks come from one heap for both threads: these are both threads'.
  state.counters["sqlite_system_allocs"] = static_cast<double>(sqliteAllocations);
  state.counters["batches_sent"] = static_cast<double>(engine::AnalyticsUpload::Stats().batchesSent);
  if (!micros.empty()) {
    state.counters["record_median_us"] = micros[micros.size() / 2];
    state.counters["record_p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["record_max_us"] = micros.back();
  }
  state.SetLabel(mainAllocations == 0 ? "the main thread allocates nothing"
                                      : "the main thread allocates " + std::to_string(mainAllocations));
  std::filesystem::remove_all(dir);
  engine::Log::SetSink(nullptr);
}
// 0: no upload (the record alone), 1: the worker sending beside it.
BENCHMARK(BM_LevelEnd_WithTheUploadSending)->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
