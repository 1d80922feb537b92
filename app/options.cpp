#include "app/options.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace {
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && out >= min && out <= max;
}
}  // namespace

std::string UsageText() {
  return "Usage: beeline [options]\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "  --headless         run without a window (simulated clock, 60 frames a second)\n"
         "  --frames N         stop after N frames (a replay too)\n"
         "  --seed S           seed of the game's random numbers (default 1)\n"
         "  --data-dir DIR     keep saves and settings in DIR instead of ~/.local/share/beeline\n"
         "  --window WxH       window size in pixels (default 540x960)\n"
         "  --screenshot FILE  write a PNG of the last frame\n"
         "  --press-start      press the start button once the game has booted\n"
         "  --autopilot        let the autopilot play\n"
         "  --levels N         with --autopilot: play N levels\n"
         "  --skill S          with --autopilot: how well it plays, from 0 (late, off aim, now\n"
         "                     and then into a knock-back) to 1 (the default: never wrong)\n"
         "  --analytics-dump   print the stored analytics events as JSON lines and exit\n"
         "  --analytics-url URL  send the analytics events to this collector (ClickHouse's HTTP\n"
         "                     address; also BEELINE_ANALYTICS_URL, the password in\n"
         "                     BEELINE_ANALYTICS_PASSWORD)\n"
         "  --trace            print the game's states and analytics events as they happen\n"
         "                     (headless runs always do), when the first frame is done\n"
         "                     and the median frame time\n"
         "  --verbose          keep the log on after the boot (it is switched off by default)\n"
         "  --record FILE      write the seed, the starting saves and every input event to FILE\n"
         "  --replay FILE      play a recorded run back headless, in a scratch data folder\n"
         "Both print a hash of the game state at the end of each level; a replay prints\n"
         "the same hashes as the run it was recorded from.\n"
         "Exit status: 0 done, 1 error, 2 bad command line, 3 broken game data,\n"
         "4 no window, 5 the autopilot did not finish its levels, 6 a replay differed\n"
         "from its recording.\n";
}

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  AppOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    long long n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      auto* v = value("a number of frames");
      if (!v) return std::nullopt;
      if (!ParseInt(*v, 0, INT_MAX, n)) return error = "--frames needs a whole number of frames, not \"" + *v + "\"", std::nullopt;
      o.frames = static_cast<int>(n);
    } else if (a == "--seed") {
      auto* v = value("a seed");
      if (!v) return std::nullopt;
      if (!ParseInt(*v, 0, UINT32_MAX, n)) return error = "--seed needs a number from 0 to 4294967295, not \"" + *v + "\"", std::nullopt;
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--data-dir") {
      auto* v = value("a folder");
      if (!v) return std::nullopt;
      if (v->empty()) return error = "--data-dir needs a folder", std::nullopt;
      o.dataDir = *v;
    } else if (a == "--window") {
      auto* v = value("a size WxH");
      if (!v) return std::nullopt;
      auto x = v->find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(v->substr(0, x), 64, 8192, w) || !ParseInt(v->substr(x + 1), 64, 8192, h))
        return error = "--window needs a size like 540x960, not \"" + *v + "\"", std::nullopt;
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--screenshot") {
      auto* v = value("a file name");
      if (!v) return std::nullopt;
      o.screenshot = *v;
    } else if (a == "--press-start") {
      o.pressStart = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--levels") {
      auto* v = value("a number of levels");
      if (!v) return std::nullopt;
      if (!ParseInt(*v, 1, 10000, n)) return error = "--levels needs a number from 1 to 10000, not \"" + *v + "\"", std::nullopt;
      o.levels = static_cast<int>(n);
    } else if (a == "--skill") {
      auto* v = value("a skill from 0 to 1");
      if (!v) return std::nullopt;
      // strtof: the browser build's C++ library has no from_chars for floats.
      char* end = nullptr;
      const float f = v->empty() ? -1.0f : std::strtof(v->c_str(), &end);
      if (end != v->c_str() + v->size() || !(f >= 0.0f && f <= 1.0f))
        return error = "--skill needs a number from 0 to 1, not \"" + *v + "\"", std::nullopt;
      o.skill = f;
    } else if (a == "--analytics-dump") {
      o.analyticsDump = true;
    } else if (a == "--analytics-url") {
      auto* v = value("a collector's address");
      if (!v) return std::nullopt;
      if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
        return error = "--analytics-url needs an http:// or https:// address, not \"" + *v + "\"", std::nullopt;
      o.analyticsUrl = *v;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--record" || a == "--replay") {
      auto* v = value("a file name");
      if (!v) return std::nullopt;
      if (v->empty()) return error = a + " needs a file name", std::nullopt;
      (a == "--record" ? o.record : o.replay) = *v;
    } else if (a == "--trace") {
      o.trace = true;
    } else {
      error = "unknown option \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  if (!o.record.empty() && !o.replay.empty()) return error = "--record and --replay cannot be used together", std::nullopt;
  if (!o.replay.empty()) o.headless = true;
  return o;
}
