// Launch: the whole program started headless up to its first main-menu frame, as a
// player's tap on the icon pays it. Each run is `beeline --headless --frames 1 --trace`:
// the boot, the main menu slid in, one frame ticked, then the quit (which saves). Timed
// from the fork: the line the program prints once its scene is loaded (the boot done,
// the first tick next), its "first frame done" line (programs that print it), and its
// exit, which also waits for the check of every level and the saves of the quit.
//
// bench_launch [--runs N] [BINARY...]: with several programs (today's beside an older
// build) they take turns run by run, so a busy machine slows each alike and the ratio
// of their medians is the figure to keep. Without a program it runs the one built
// beside it. A first launch (empty data folder) and a later one (the folder as the
// first left it) are timed apart; the peak resident set is the largest of the runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// What one run took, in milliseconds from the fork; negative where the line never came.
struct Timing {
  double loaded = -1, firstFrame = -1, exit = -1;
  bool ok = false;
};

struct Series {
  std::vector<double> loaded, firstFrame, exit;
  void Add(const Timing& t) {
    loaded.push_back(t.loaded);
    if (t.firstFrame >= 0) firstFrame.push_back(t.firstFrame);
    exit.push_back(t.exit);
  }
};

struct Program {
  std::string binary;
  Series first, later;  // an empty data folder; the folder as the run before left it
  long peakKb = 0;
  int failures = 0;
};

Timing RunOnce(const std::string& binary, const fs::path& data, long& peakKb) {
  Timing t;
  int out[2];
  if (::pipe(out) != 0) return t;
  const auto start = std::chrono::steady_clock::now();
  const auto since = [start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  const pid_t pid = ::fork();
  if (pid < 0) return t;
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) (void)quiet;
    const std::string dir = data.string();
    ::execl(binary.c_str(), binary.c_str(), "--headless", "--frames", "1", "--trace", "--data-dir", dir.c_str(),
            static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(out[1]);
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<std::size_t>(n));
    if (t.loaded < 0 && seen.find("beeline: loaded ") != std::string::npos) t.loaded = since();
    if (t.firstFrame < 0 && seen.find("beeline: first frame done") != std::string::npos) t.firstFrame = since();
  }
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return t;
  t.exit = since();
  peakKb = std::max(peakKb, usage.ru_maxrss);
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && t.loaded >= 0;
  return t;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Row(const char* label, const std::string& binary, const Series& s) {
  std::printf("%-10s %-44s %8.1f %8.1f %8.1f\n", label, binary.c_str(), Median(s.loaded), Median(s.firstFrame),
              Median(s.exit));
}
}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      programs.push_back({arg, {}, {}, 0, 0});
  }
  if (programs.empty()) programs.push_back({BEELINE_PROGRAM, {}, {}, 0, 0});
  const fs::path scratch = fs::temp_directory_path() / ("beeline_launch_bench_" + std::to_string(::getpid()));
  for (int round = 0; round < runs; ++round) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      Program& r = programs[p];
      const fs::path data = scratch / std::to_string(p);
      std::error_code ec;
      fs::remove_all(data, ec);
      const Timing first = RunOnce(r.binary, data, r.peakKb);
      const Timing later = RunOnce(r.binary, data, r.peakKb);
      if (!first.ok || !later.ok) {
        ++r.failures;
        continue;
      }
      r.first.Add(first);
      r.later.Add(later);
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  std::printf("headless launch, medians of %d runs each, ms from the fork (-1: the program never said it)\n", runs);
  std::printf("%-10s %-44s %8s %8s %8s\n", "data", "program", "loaded", "1st frame", "exit");
  for (const Program& r : programs) {
    Row("empty", r.binary, r.first);
    Row("kept", r.binary, r.later);
    std::printf("%-10s %-44s peak resident %.1f MB", "", "", static_cast<double>(r.peakKb) / 1024.0);
    if (r.failures) std::printf(", %d rounds failed", r.failures);
    std::printf("\n");
  }
  for (std::size_t p = 1; p < programs.size(); ++p)
    std::printf("ratio %zu / 0 (kept data): loaded %.2f, exit %.2f\n", p,
                Median(programs[p].later.loaded) / std::max(1e-9, Median(programs[0].later.loaded)),
                Median(programs[p].later.exit) / std::max(1e-9, Median(programs[0].later.exit)));
  for (const Program& r : programs)
    if (r.failures) return 1;
  return 0;
}
