#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/input/input_recording.h"

namespace {
void Check(bool holds) {
  if (!holds) std::abort();
}

// What an error line may show: printable ASCII only, and not much of it.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7f) return false;
  return text.size() < 512;
}

std::string Written(const engine::InputRecording& r) {
  std::ostringstream out;
  r.Write(out);
  return out.str();
}
}  // namespace

// Any bytes as a recording: refused with one printable line, or read into a recording
// within every bound (no two data files in each other's way) that writes back to text
// which reads to the same recording.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::InputRecording;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto r = InputRecording::Read(in, "fuzz.rec");
  if (!r) {
    Check(!r.error().empty() && Printable(r.error()));
    return 0;
  }
  Check(r->frames >= 0 && r->frames <= InputRecording::kMaxFrames);
  Check(r->events.size() <= InputRecording::kMaxEvents && r->hashes.size() <= InputRecording::kMaxHashes);
  Check(r->files.size() <= InputRecording::kMaxFiles);
  Check(r->width > 0 && r->height > 0);
  std::set<std::string> paths;
  for (auto& [path, bytes] : r->files) {
    Check(!path.empty() && path.front() != '/' && bytes.size() <= InputRecording::kMaxFileBytes);
    for (const std::string& other : paths)
      Check(path.rfind(other + "/", 0) != 0 && other.rfind(path + "/", 0) != 0);
    Check(paths.insert(path).second);
  }
  long long last = 0;
  for (auto& e : r->events) {
    Check(e.frame >= last && e.frame <= r->frames);
    Check(std::isfinite(e.input.position.x) && std::isfinite(e.input.position.y));
    last = e.frame;
  }
  for (std::size_t i = 0; i < r->frameTimes.size(); ++i) {
    Check(r->frameTimes[i].first >= 0 && r->frameTimes[i].first < r->frames);
    Check(i == 0 || r->frameTimes[i].first > r->frameTimes[i - 1].first);
  }
  const std::string text = Written(*r);
  std::istringstream again(text);
  auto back = InputRecording::Read(again, "fuzz.rec");
  Check(back.ok());
  Check(Written(*back) == text);
  return 0;
}
