// player_sim [--players N] [--url URL] [--threads N] [--cut-every N] [--twice-every N]
//            [--levels N] [--beeline PATH] [--work DIR]
// Many players, simulated: the autopilot plays the first levels headless at a spread of
// skills and seeds (the real game, in child processes); each simulated player is one
// such run, played in sessions until the player quits, recorded in a store of its own
// on the device (the game's event kinds and data) and sent through the upload path
// (the upload queue and its HTTP post) to the collector. Every cut-every-th batch is cut
// after half its rows and sent again whole, every twice-every-th is sent twice (its
// answer lost); at the end the collector's rows are counted against the stores'.
// The password of the game's user comes from BEELINE_ANALYTICS_PASSWORD, the report's
// from BEELINE_ANALYTICS_REPORT_PASSWORD.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/log.h"
#include "engine/services/analytics_upload.h"
#include "engine/services/event_store.h"
#include "engine/services/upload_queue.h"
#include "tools/level_validator/level_difficulty.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
struct LevelRun {
  std::string level;
  int followers = 0, knockBacks = 0;
  double seconds = 0;
};
struct SampleRun {
  float skill = 1;
  std::uint32_t seed = 1;
  std::vector<LevelRun> levels;
};

// One headless autopilot run of the real game; its "level ..." lines.
SampleRun PlaySample(const std::string& beeline, float skill, std::uint32_t seed, int levels, const fs::path& work) {
  SampleRun run{skill, seed, {}};
  const fs::path data = work / ("sample-" + std::to_string(skill) + "-" + std::to_string(seed));
  fs::create_directories(data);
  const std::string command = "'" + beeline + "' --headless --autopilot --levels " + std::to_string(levels) +
                              " --skill " + std::to_string(skill) + " --seed " + std::to_string(seed) + " --data-dir '" +
                              data.string() + "' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return run;
  static const std::regex line(R"(^level (\S+): followers (\d+), knock-backs (\d+), ([0-9.]+) s)");
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) {
    std::cmatch m;
    if (std::regex_search(buf, m, line))
      run.levels.push_back({m[1].str(), std::stoi(m[2].str()), std::stoi(m[3].str()), std::stod(m[4].str())});
  }
  pclose(out);
  return run;
}

std::string ResourcePath(const std::string& level) {
  return (level.rfind("Tutorial", 0) == 0 ? "Levels/TutorialLevels/" : "Levels/MainLevels/") + level;
}

struct Totals {
  std::atomic<long long> events{0}, stored{0}, batches{0}, repeats{0}, cut{0}, failures{0}, sessions{0};
};

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The collector's answer to a query, as the report's user; empty on failure.
std::string Query(const std::string& url, const std::string& sql) {
  std::string escaped;
  for (char c : sql) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string command = "curl -sS --fail -u \"beeline_report:$BEELINE_ANALYTICS_REPORT_PASSWORD\" '" + url +
                              "' --data-binary '" + escaped + "'";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return {};
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  pclose(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  int players = 10000, threads = 4, cutEvery = 7, twiceEvery = 11, levels = 12;
  std::string url = Getenv("BEELINE_ANALYTICS_URL");
  fs::path exe = fs::canonical(fs::path("/proc/self/exe"));
  std::string beeline = (exe.parent_path().parent_path().parent_path() / "app" / "beeline").string();
  fs::path work = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  work /= "beeline-player-sim-" + std::to_string(::getpid());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "player_sim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--players") players = std::max(1, std::atoi(next().c_str()));
    else if (a == "--threads") threads = std::clamp(std::atoi(next().c_str()), 1, 16);
    else if (a == "--cut-every") cutEvery = std::max(0, std::atoi(next().c_str()));
    else if (a == "--twice-every") twiceEvery = std::max(0, std::atoi(next().c_str()));
    else if (a == "--levels") levels = std::clamp(std::atoi(next().c_str()), 1, 40);
    else if (a == "--url") url = next();
    else if (a == "--beeline") beeline = next();
    else if (a == "--work") work = next();
    else {
      std::fprintf(stderr, "player_sim: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (url.empty()) {
    std::fprintf(stderr, "player_sim: no collector (--url or BEELINE_ANALYTICS_URL)\n");
    return 2;
  }
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  fs::create_directories(work);
  // What the collector held before: the population's own events are counted past it.
  long long rowsBefore = 0, distinctBefore = 0;
  if (std::sscanf(Query(url, "SELECT count(), uniqExact(event_id) FROM beeline.events_all").c_str(), "%lld %lld",
                  &rowsBefore, &distinctBefore) != 2) {
    std::fprintf(stderr, "player_sim: the collector at %s does not answer the report's user\n", url.c_str());
    return 1;
  }
  const auto t0 = Clock::now();

  // The sample runs: five skills, three seeds each, the real game in parallel.
  std::vector<SampleRun> samples;
  {
    std::vector<std::pair<float, std::uint32_t>> plan;
    for (float skill : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
      for (std::uint32_t seed : {1u, 2u, 3u}) plan.emplace_back(skill, seed);
    samples.resize(plan.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        for (std::size_t i; (i = next++) < plan.size();)
          samples[i] = PlaySample(beeline, plan[i].first, plan[i].second, levels, work);
      });
    for (auto& t : pool) t.join();
  }
  for (auto& s : samples)
    if (static_cast<int>(s.levels.size()) != levels) {
      std::fprintf(stderr, "player_sim: the autopilot at skill %.1f seed %u played %zu of %d levels (%s)\n", s.skill,
                   s.seed, s.levels.size(), levels, beeline.c_str());
      return 1;
    }
  std::map<std::string, double> difficulty;
  for (auto& l : samples.front().levels) difficulty[l.level] = MeasureDifficulty(ResourcePath(l.level)).difficulty;
  const double sampleSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

  // The players. A player's skill is drawn once; its run is a sample of the nearest skill.
  // Before each level it may give up in the middle of it, the more likely the harder the
  // level measures and the more knock-backs it takes there; after a level it may stop
  // for good; between sessions (of one to four levels) it comes back.
  engine::UploadSettings settings;
  settings.url = url;
  settings.password = Getenv("BEELINE_ANALYTICS_PASSWORD");
  Totals totals;
  std::atomic<int> nextPlayer{0};
  std::atomic<long long> batchNumber{0};
  std::mutex errorMutex;
  std::string firstError;
  const auto u0 = Clock::now();
  auto playOne = [&](int id) {
    std::mt19937 rng(static_cast<std::uint32_t>(id) * 2654435761u + 17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double skill = 0.1 + 0.9 * unit(rng);
    const int skillIndex = std::clamp(static_cast<int>(std::lround(skill / 0.2)) - 1, 0, 4);
    const SampleRun& run = samples[static_cast<std::size_t>(skillIndex * 3 + static_cast<int>(rng() % 3))];
    const fs::path dir = work / ("player-" + std::to_string(id));
    const fs::path file = dir / "analytics.db";
    fs::create_directories(dir);
    std::size_t level = 0;
    bool quit = false;
    while (!quit && level < run.levels.size()) {
      {
        engine::EventStore store(file);
        ++totals.sessions;
        store.Record("analytics_initialize", nlohmann::json::object());
        const int sessionLevels = 1 + static_cast<int>(rng() % 4);
        for (int n = 0; n < sessionLevels && level < run.levels.size() && !quit; ++n, ++level) {
          const LevelRun& l = run.levels[level];
          const std::string stage = "stage" + std::to_string(l.level.rfind("Tutorial", 0) == 0 ? level : level - 2);
          store.Record("progression", {{"level", l.level}, {"progression", stage}, {"status", "Start"}});
          const double giveUp = 0.01 + 0.6 * difficulty[l.level] + 0.05 * l.knockBacks;
          if (unit(rng) < giveUp) {
            quit = true;
            break;
          }
          store.Record("progression", {{"level", l.level}, {"progression", stage}, {"status", "Complete"}});
          store.Record("level_result", {{"followers", l.followers},
                                        {"knock_backs", l.knockBacks},
                                        {"level", l.level},
                                        {"seconds", std::round(l.seconds * (0.9 + 0.2 * unit(rng)) * 10) / 10}});
          if (unit(rng) < 0.04) quit = true;
        }
      }  // the session ends: its end is stored, then the device sends
      engine::UploadQueue queue(file);
      engine::UploadQueue::Batch batch;
      int attempts = 0;
      while (queue.Next(settings.batchEvents, batch) && attempts < 20) {
        const long long number = ++batchNumber;
        if (cutEvery > 0 && number % cutEvery == 0) {
          // Cut mid-batch: the first half reaches the collector, the answer never comes.
          std::string half = batch.body.substr(0, batch.body.find('\n', batch.body.size() / 2) + 1);
          (void)engine::AnalyticsUpload::Post(settings, half);
          ++totals.cut;
        }
        if (auto problem = engine::AnalyticsUpload::Post(settings, batch.body)) {
          ++totals.failures;
          ++attempts;
          std::lock_guard lock(errorMutex);
          if (firstError.empty()) firstError = *problem;
          std::this_thread::sleep_for(std::chrono::milliseconds(20 << std::min(attempts, 6)));
          continue;
        }
        if (twiceEvery > 0 && number % twiceEvery == 0) {
          (void)engine::AnalyticsUpload::Post(settings, batch.body);  // the answer was lost: sent again
          ++totals.repeats;
        }
        queue.MarkSent(batch.lastId);
        totals.events += batch.events;
        ++totals.batches;
      }
    }
    totals.stored += static_cast<long long>(engine::EventStore::ReadFile(file).size());
    std::error_code ec;
    fs::remove_all(dir, ec);
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int id; (id = nextPlayer++) < players;) playOne(id);
    });
  for (auto& t : pool) t.join();
  const double uploadSeconds = std::chrono::duration<double>(Clock::now() - u0).count();
  std::error_code ec;
  fs::remove_all(work, ec);

  std::printf("player_sim: %d players, %lld sessions, %lld events stored on the devices\n", players,
              totals.sessions.load(), totals.stored.load());
  std::printf("player_sim: sample runs %.1f s (15 autopilot runs of %d levels, and the levels' difficulty)\n",
              sampleSeconds, levels);
  std::printf("player_sim: recorded and sent in %.1f s with %d threads: %.0f events a second, %lld batches, %lld cut"
              " and sent again, %lld sent twice, %lld failed\n",
              uploadSeconds, threads, static_cast<double>(totals.events) / uploadSeconds, totals.batches.load(),
              totals.cut.load(), totals.repeats.load(), totals.failures.load());
  if (!firstError.empty()) std::printf("player_sim: first failure: %s\n", firstError.c_str());

  // The collector's buffers hand rows on to the shards a few seconds after they came:
  // counted until every stored event is there, or the counts settle short of that.
  long long rows = 0, distinct = 0;
  double querySeconds = 0, visibleAfter = 0;
  const auto w0 = Clock::now();
  for (long long settledFor = 0, last = -1; visibleAfter < 60; ++settledFor) {
    const auto q0 = Clock::now();
    const std::string counts = Query(url, "SELECT count(), uniqExact(event_id) FROM beeline.events_all");
    querySeconds = std::chrono::duration<double>(Clock::now() - q0).count();
    visibleAfter = std::chrono::duration<double>(Clock::now() - w0).count();
    std::sscanf(counts.c_str(), "%lld %lld", &rows, &distinct);
    rows -= rowsBefore;
    distinct -= distinctBefore;
    if (distinct >= totals.stored) break;
    if (rows != last) settledFor = 0;
    if (settledFor >= 40) break;  // ten seconds without a change
    last = rows;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::printf("player_sim: the collector took %lld rows, %lld distinct events, all there %.1f s after the last send"
              " (the count took %.3f s)\n",
              rows, distinct, visibleAfter, querySeconds);
  const bool match = distinct == totals.stored && totals.events == totals.stored;
  std::printf("player_sim: %s\n", match ? "nothing lost, nothing doubled: every stored event is on the collector once"
                                        : "MISMATCH between the devices' stores and the collector");
  return match ? 0 : 1;
}
