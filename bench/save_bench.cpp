// Saving and loading the main save, against the disk's own floor.
//
// The floor is what any crash-safe save costs here: the same bytes written to a
// temporary file, flushed, renamed over the old file and the folder flushed, with
// nothing else. Each iteration of the save benchmark does one floor write and one
// SaveAllData, one after the other, so both see the same machine at the same moment.
// Set BEELINE_BENCH_DIR to measure another disk (the default is the temp folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/save/save_enums.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"
#include "game/save/save_system_editor.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct DataFolder {
  fs::path path;
  DataFolder() {
    const char* env = std::getenv("BEELINE_BENCH_DIR");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
    path = base / ("beeline-save-bench-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    engine::Application::SetPersistentDataPath(path);
  }
  ~DataFolder() {
    engine::Application::SetPersistentDataPath({});
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The floor: write, fsync, rename, fsync the folder; nothing else.
void WriteLikeTheDisk(const std::string& file, const std::string& folder, const std::string& bytes) {
  const std::string temp = file + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
    std::abort();
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) std::abort();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) std::abort();
  ::fsync(dir);
  ::close(dir);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_SaveAllData_AgainstDiskFloor(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  DataFolder folder;
  Base::SaveSystemEditor registry;
  Base::SaveObject* main = registry.GetSaveObject(Enum_Saves::MainSave);
  if (!main) {
    state.SkipWithError("no main save asset");
    return;
  }
  const std::string floorFile = main->SaveFolderPath() + "Floor.save";
  const std::string saveFolder = main->SaveFolderPath();
  std::vector<double> saves, floors;
  int level = 0;
  for (auto _ : state) {
    main->SetData(Enum_MainSave::PlayerLevel, ++level % 100);
    // The floor writes the very bytes the save is about to write.
    const std::string bytes = Base::SaveFile::Encode(*main);
    const bool floorFirst = (level % 2) == 0;
    auto timeFloor = [&] {
      auto t0 = Clock::now();
      WriteLikeTheDisk(floorFile, saveFolder, bytes);
      floors.push_back(Micros(Clock::now() - t0));
    };
    if (floorFirst) timeFloor();
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(registry.SaveAllData());
    saves.push_back(Micros(Clock::now() - t0));
    if (!floorFirst) timeFloor();
  }
  const double saveMedian = Percentile(saves, 0.5), floorMedian = Percentile(floors, 0.5);
  state.counters["save_median_us"] = saveMedian;
  state.counters["save_p99_us"] = Percentile(saves, 0.99);
  state.counters["floor_median_us"] = floorMedian;
  state.counters["floor_p99_us"] = Percentile(floors, 0.99);
  state.counters["save_over_floor"] = floorMedian > 0 ? saveMedian / floorMedian : 0;
  engine::Log::SetEnabled(true);
}
BENCHMARK(BM_SaveAllData_AgainstDiskFloor)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Reading the main save from its file and building its index, as the registry does
// once per run for each save (a fresh instance each time, as the registry makes one).
void BM_LoadMainSave(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  DataFolder folder;
  auto asset = engine::Resources::Load<Base::SaveObject>("SaveAssets/MainSave");
  if (!asset) {
    state.SkipWithError("no main save asset");
    return;
  }
  engine::CloneAsset(*asset)->LoadThisData();  // the file exists from here on
  std::vector<double> loads;
  for (auto _ : state) {
    state.PauseTiming();
    auto save = engine::CloneAsset(*asset);
    state.ResumeTiming();
    auto t0 = Clock::now();
    save->LoadThisData();
    loads.push_back(Micros(Clock::now() - t0));
    benchmark::DoNotOptimize(save->GetData(Enum_MainSave::PlayerLevel));
  }
  state.counters["load_median_us"] = Percentile(loads, 0.5);
  state.counters["load_p99_us"] = Percentile(loads, 0.99);
  engine::Log::SetEnabled(true);
}
BENCHMARK(BM_LoadMainSave)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The whole registry at start-up: listing the save assets, making instances, loading.
void BM_BuildRegistry(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  DataFolder folder;
  { Base::SaveSystemEditor first; }
  std::vector<double> builds;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Base::SaveSystemEditor registry;
    builds.push_back(Micros(Clock::now() - t0));
    benchmark::DoNotOptimize(registry.GetSaveObject(Enum_Saves::MainSave));
  }
  state.counters["build_median_us"] = Percentile(builds, 0.5);
  state.counters["build_p99_us"] = Percentile(builds, 0.99);
  engine::Log::SetEnabled(true);
}
BENCHMARK(BM_BuildRegistry)->Iterations(5000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
