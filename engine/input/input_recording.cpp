/*
 * Writes a run's input to a text file, reads it back, and hooks both ends into an InputSystem. The
 * recorder stamps each injected event with the system's latch count, and the player injects it
 * again once a fresh World's count has reached that stamp. Frame times are stored just where they
 * differ from 1/60 s, so both sides have to count frames alike.
 */
#include "engine/input/input_recording.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/world.h"

namespace engine {
namespace {
constexpr const char* kMagic = "beeline-recording 1";
// Indexed by Injected::Kind: Save looks the word up by the enum's value and Load casts the index
// back, so the order must match the enum.
const char* const kKinds[] = {"down", "move", "up", "button", "key"};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> Unhex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) return std::nullopt;
    out += static_cast<char>(v);
  }
  return out;
}

// %a prints the binary value exactly, such as 0x1p-1 for 0.5, so no rounding creeps in between
// Save and Load.
std::string Float(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(v));
  return buffer;
}

// Goes through strtof because stream extraction does not reliably read the hexadecimal form;
// trailing characters make the word fail.
bool ReadFloat(std::istream& in, float& v) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  v = std::strtof(word.c_str(), &end);
  return end == word.c_str() + word.size();
}

// A path inside the data folder: relative, without "..".
bool IsInside(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  for (auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}
}  // namespace

bool InputRecording::Save(const std::filesystem::path& file, std::string& error) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return error = "cannot write " + file.string(), false;
  out << kMagic << "\nseed " << seed << "\nscreen " << width << " " << height << "\n";
  // The path last: it is the rest of the line, spaces and all.
  for (auto& [path, bytes] : files) out << "file " << Hex(bytes) << " " << path << "\n";
  for (auto& [frame, dt] : frameTimes) out << "dt " << frame << " " << Float(dt) << "\n";
  for (const Event& e : events) {
    out << "event " << e.frame << " " << kKinds[e.input.kind] << " " << Float(e.input.position.x) << " "
        << Float(e.input.position.y) << " " << e.input.button << " " << static_cast<int>(e.input.key) << " "
        << (e.input.down ? 1 : 0) << "\n";
  }
  for (const std::string& h : hashes) out << "hash " << h << "\n";
  out << "end " << frames << "\n";
  // Pushes buffered bytes out now, so that a full disk shows in the stream state tested next.
  out.flush();
  if (!out) return error = "cannot write " + file.string(), false;
  return true;
}

// Reads line by line and gives up at the first one it cannot take, blank or unknown lines
// included, naming its number. The count starts at 2 because the magic line is already consumed.
std::optional<InputRecording> InputRecording::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return error = "cannot read " + file.string(), std::nullopt;
  std::string line;
  if (!std::getline(in, line) || line != kMagic) return error = file.string() + " is not a beeline recording", std::nullopt;
  InputRecording r;
  bool ended = false;
  for (int number = 2; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    bool ok = true;
    if (what == "seed") {
      ok = static_cast<bool>(words >> r.seed);
    } else if (what == "screen") {
      ok = static_cast<bool>(words >> r.width >> r.height) && r.width > 0 && r.height > 0 && r.width <= 16384 &&
           r.height <= 16384;
    } else if (what == "hash") {
      std::string rest;
      std::getline(words >> std::ws, rest);
      ok = !rest.empty();
      if (ok) r.hashes.push_back(rest);
    } else if (what == "file") {
      std::string path, hex;
      ok = static_cast<bool>(words >> hex) && std::getline(words >> std::ws, path) && IsInside(path);
      auto bytes = ok ? Unhex(hex) : std::nullopt;
      ok = ok && bytes;
      if (ok) r.files.emplace_back(path, *bytes);
    } else if (what == "dt") {
      long long frame = 0;
      float dt = 0;
      ok = static_cast<bool>(words >> frame) && ReadFloat(words, dt) && dt >= 0.0f && dt <= 1.0f;
      if (ok) r.frameTimes.emplace_back(frame, dt);
    } else if (what == "event") {
      Event e;
      std::string kind;
      int key = 0, down = 0;
      ok = static_cast<bool>(words >> e.frame >> kind) && ReadFloat(words, e.input.position.x) &&
           ReadFloat(words, e.input.position.y) && static_cast<bool>(words >> e.input.button >> key >> down);
      int k = 0;
      while (k < 5 && kind != kKinds[k]) ++k;
      // InjectFrame walks the events with one forward index, so frames may repeat but not go back.
      ok = ok && k < 5 && (r.events.empty() || e.frame >= r.events.back().frame);
      e.input.kind = static_cast<InputSystem::Injected::Kind>(k);
      e.input.key = static_cast<KeyCode>(key);
      e.input.down = down != 0;
      if (ok) r.events.push_back(e);
    } else if (what == "end") {
      ok = static_cast<bool>(words >> r.frames) && r.frames >= 0;
      ended = ok;
    } else {
      ok = false;
    }
    if (!ok) return error = file.string() + ":" + std::to_string(number) + ": cannot read \"" + line + "\"", std::nullopt;
  }
  if (!ended) return error = file.string() + " ends before its \"end\" line (a run cut short)", std::nullopt;
  return r;
}

// The observer keeps this recorder's address, so the recorder must stay alive and in place while
// that InputSystem can still be fed.
void InputRecorder::Attach(World& world) {
  auto& input = world.System<InputSystem>();
  input.SetInjectionObserver(
      [this, &input](const InputSystem::Injected& e) { recording_.events.push_back({input.latchCount(), e}); });
}

void InputRecorder::Frame(long long frame, float dt) {
  recording_.frames = frame + 1;
  // The comparison is exact, so the loop has to pass this very constant for a normal frame;
  // playback gets it back only by passing the same value as FrameTime's `simulated`.
  if (dt != 1.0f / 60.0f) recording_.frameTimes.emplace_back(frame, dt);
}

void InputPlayer::InjectFrame(World& world) {
  auto& input = world.System<InputSystem>();
  const long long latch = input.latchCount();
  // With events stamped 2, 3, 3, 5 and a latch count of 3, the first three go in and next_ waits
  // at the 5.
  while (next_ < recording_.events.size() && recording_.events[next_].frame <= latch)
    input.Inject(recording_.events[next_++].input);
}

// Skips times of earlier frames, then tests without consuming, so asking twice for one frame gives
// the same answer. With times for frames 3 and 7, frame 5 passes the 3 and returns `simulated`.
float InputPlayer::FrameTime(long long frame, float simulated) {
  while (nextTime_ < recording_.frameTimes.size() && recording_.frameTimes[nextTime_].first < frame) ++nextTime_;
  if (nextTime_ < recording_.frameTimes.size() && recording_.frameTimes[nextTime_].first == frame)
    return recording_.frameTimes[nextTime_].second;
  return simulated;
}

}  // namespace engine
