/*
 * Turns the argument list into a filled AppOptions, or into one line saying what is wrong with it.
 * ParseOptions walks the arguments once: a name FlagOf knows switches a bool on, while a name
 * ValueNeeded knows takes the argument after it, which ApplyValue checks and stores. The helpers
 * hand a problem back as text, and ParseOptions stops at the first one, so a failed parse never
 * yields half-filled options. Rules that span two options are checked after the walk, so the order
 * on the command line does not matter to them.
 */
#include "app/options.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {
// Takes the text only when the whole of it is one number: "12a" stops at the 'a', so p falls short
// of the end and it is refused. Empty text and a number too large for long long come back as an
// error in ec, and "-5" parses but then fails a min of 0. `out` may already be written when this
// returns false, so use it only on true.
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && out >= min && out <= max;
}

// The switch an option without a value turns on, or nullptr when `a` is not one.
bool* FlagOf(const std::string& a, AppOptions& o) {
  if (a == "--help" || a == "-h") return &o.help;
  if (a == "--version") return &o.version;
  if (a == "--headless") return &o.headless;
  if (a == "--press-start") return &o.pressStart;
  if (a == "--autopilot") return &o.autopilot;
  if (a == "--analytics-dump") return &o.analyticsDump;
  if (a == "--verbose") return &o.verbose;
  if (a == "--trace") return &o.trace;
  return nullptr;
}

// What an option with a value needs after it (said when the value is missing), or nullptr
// when `a` takes no value.
const char* ValueNeeded(const std::string& a) {
  // Each name here needs its own branch in ApplyValue, whose last else takes whatever is left as
  // --record or --replay.
  static const std::pair<const char*, const char*> kNeeds[] = {
      {"--frames", "a number of frames"},     {"--seed", "a seed"},
      {"--data-dir", "a folder"},             {"--window", "a size WxH"},
      {"--screenshot", "a file name"},        {"--levels", "a number of levels"},
      {"--skill", "a skill from 0 to 1"},     {"--analytics-url", "a collector's address"},
      {"--record", "a file name"},            {"--replay", "a file name"}};
  for (const auto& [name, needs] : kNeeds)
    if (a == name) return needs;
  return nullptr;
}

// The problem with the value, nothing when it is taken (the same for the two below).
std::optional<std::string> ParseWindow(const std::string& v, AppOptions& o) {
  // Splits at the first 'x': "540x960" gives "540" and "960", while "540x960x2" leaves "960x2",
  // which ParseInt refuses. A missing side is empty text and is refused too.
  auto x = v.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(v.substr(0, x), 64, 8192, w) || !ParseInt(v.substr(x + 1), 64, 8192, h))
    return "--window needs a size like 540x960, not \"" + v + "\"";
  // Written only after both sides have passed, so a bad size leaves the defaults whole.
  o.windowWidth = static_cast<int>(w);
  o.windowHeight = static_cast<int>(h);
  return std::nullopt;
}

std::optional<std::string> ParseSkill(const std::string& v, AppOptions& o) {
  // strtof: the browser build's C++ library has no from_chars for floats.
  char* end = nullptr;
  const float f = v.empty() ? -1.0f : std::strtof(v.c_str(), &end);
  // `end` must reach the end of the text, which refuses "0.5abc". The range test is written as a
  // negated "inside" because NaN fails every comparison: "nan" is refused here, whereas f < 0 || f
  // > 1 would let it through.
  if (end != v.c_str() + v.size() || !(f >= 0.0f && f <= 1.0f))
    return "--skill needs a number from 0 to 1, not \"" + v + "\"";
  o.skill = f;
  return std::nullopt;
}

// Reads `v`, the value given to option `a`, into `o`.
std::optional<std::string> ApplyValue(const std::string& a, const std::string& v, AppOptions& o) {
  long long n = 0;
  if (a == "--frames") {
    // 0 is a valid count and ends the run before its first frame; the default of -1, which means
    // no limit was given, cannot be typed. The INT_MAX bound keeps the cast below exact.
    if (!ParseInt(v, 0, INT_MAX, n)) return "--frames needs a whole number of frames, not \"" + v + "\"";
    o.frames = static_cast<int>(n);
  } else if (a == "--seed") {
    if (!ParseInt(v, 0, UINT32_MAX, n)) return "--seed needs a number from 0 to 4294967295, not \"" + v + "\"";
    o.seed = static_cast<std::uint32_t>(n);
  } else if (a == "--data-dir") {
    // An empty dataDir means "not given" to main, so an empty value is refused rather than
    // silently ignored.
    if (v.empty()) return "--data-dir needs a folder";
    o.dataDir = v;
  } else if (a == "--window") {
    return ParseWindow(v, o);
  } else if (a == "--screenshot") {
    o.screenshot = v;
  } else if (a == "--levels") {
    if (!ParseInt(v, 1, 10000, n)) return "--levels needs a number from 1 to 10000, not \"" + v + "\"";
    o.levels = static_cast<int>(n);
  } else if (a == "--skill") {
    return ParseSkill(v, o);
  } else if (a == "--analytics-url") {
    // rfind with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the text.
    if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
      return "--analytics-url needs an http:// or https:// address, not \"" + v + "\"";
    o.analyticsUrl = v;
  } else {  // --record, --replay
    if (v.empty()) return a + " needs a file name";
    (a == "--record" ? o.record : o.replay) = v;
  }
  return std::nullopt;
}
}  // namespace

std::string UsageText() {
  // The defaults and exit numbers are plain text here: a change to AppOptions, or to what main,
  // RunGame or ReplayHooks::Finish return, has to be made here as well.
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

engine::Result<AppOptions> ParseOptions(const std::vector<std::string>& args) {
  AppOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (bool* flag = FlagOf(a, o)) {
      *flag = true;
      continue;
    }
    const char* needs = ValueNeeded(a);
    if (!needs) return engine::Fail("unknown option \"" + a + "\" (see --help)");
    if (i + 1 >= args.size()) return engine::Fail(a + " needs " + needs);
    // The next argument is the value whatever it looks like, so "--frames --seed" complains about
    // the frame count "--seed". The ++i also keeps the walk from reading the value as an option.
    // An option given twice keeps its last value.
    if (auto problem = ApplyValue(a, args[++i], o)) return engine::Fail(std::move(*problem));
  }
  if (!o.record.empty() && !o.replay.empty()) return engine::Fail("--record and --replay cannot be used together");
  // Set on the options themselves, so that code which reads only options.headless, such as the
  // choice to trace in GameSession::Start, sees a replay as headless too.
  if (!o.replay.empty()) o.headless = true;
  return o;
}
