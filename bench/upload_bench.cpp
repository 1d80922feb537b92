// The analytics upload beside the game: what a level's end costs the main thread (its
// result recorded, the upload asked for) while the worker sends to a collector on
// 127.0.0.1 and writes what it sent into the same store. The target: no heap allocation
// on the main thread, and no record that waits long on the worker.
#include <benchmark/benchmark.h>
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
#include "../tests/engine/services/fake_collector.h"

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

static void BM_LevelEnd_WithTheUploadSending(benchmark::State& state) {
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  const auto dir = std::filesystem::temp_directory_path() / ("beeline_upload_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  store_test::FakeCollector collector(/*keepRows=*/false);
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
