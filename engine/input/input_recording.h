#pragma once
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/platform/result.h"

namespace engine {

class World;

// A run's input, frame by frame: the seed, the data files the run started from, every
// event injected into the InputSystem with the input phase that latched it (see
// InputSystem::latchCount), the frame times that were not the simulated 1/60 s, and the
// number of frames the run lasted. Played
// back into a fresh data folder with the same seed, a run repeats itself exactly.
//
// The file is text, one record a line; numbers are kept exactly (floats in hexadecimal).
// A recording is bounded in every dimension (the k* limits below): the reader refuses a
// file beyond them, naming the file and line, so a replay neither runs without end nor
// holds more than a few hundred megabytes; the recorder stops where the reader would.
class InputRecording {
 public:
  // Four hours at 60 frames a second.
  static constexpr long long kMaxFrames = 4LL * 60 * 60 * 60;
  // Two events a frame on average: a finger held and moved all run long gives one.
  static constexpr std::size_t kMaxEvents = 2 * kMaxFrames;
  static constexpr std::size_t kMaxHashes = 65536;
  static constexpr std::size_t kMaxFiles = 64;
  // One data file: the save reader's own bound (prefs.json's is smaller).
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
  static constexpr std::size_t kMaxPathBytes = 1024;  // a data file's path, or a hash line
  static constexpr std::size_t kMaxLineBytes = 2 * kMaxFileBytes + kMaxPathBytes + 64;
  static constexpr std::uintmax_t kMaxRecordingBytes = 256ull * 1024 * 1024;

  struct Event {
    long long frame = 0;
    InputSystem::Injected input;
  };
  std::uint32_t seed = 1;
  int width = 540, height = 960;  // the screen the input was given in
  std::vector<std::pair<std::string, std::string>> files;  // path inside the data folder, bytes
  std::vector<Event> events;
  std::vector<std::pair<long long, float>> frameTimes;  // frame, dt, where dt was not 1/60 s
  long long frames = 0;
  std::vector<std::string> hashes;  // what the recorded run printed at each level end

  // The problem when the file cannot be written, nothing when it is.
  [[nodiscard]] std::optional<std::string> Save(const std::filesystem::path& file) const;
  static Result<InputRecording> Load(const std::filesystem::path& file);
  // The text Save writes, and its reader; `name` is what an error calls the input.
  void Write(std::ostream& out) const;
  static Result<InputRecording> Read(std::istream& in, const std::string& name);
};

// Records what is injected into a World's InputSystem; the loop calls Frame with each
// frame's time before its Tick.
class InputRecorder {
 public:
  void Attach(World& world);
  void Frame(long long frame, float dt);
  InputRecording& recording() { return recording_; }
  // The recording holds as much as a recording may: the loop ends the run before the
  // next Frame. An event past the bound is not kept; it would only have been latched by
  // an input phase that the run, ending here, never has.
  bool full() const { return dropped_ || recording_.frames >= InputRecording::kMaxFrames; }

 private:
  InputRecording recording_;
  bool dropped_ = false;
};

// Plays a recording back: the loop calls InjectFrame before each Tick, which injects the
// events that the coming input phase latched in the recorded run.
class InputPlayer {
 public:
  explicit InputPlayer(const InputRecording& recording) : recording_(recording) {}
  void InjectFrame(World& world);
  // The recorded time of `frame` (frames come in order), else `simulated`.
  float FrameTime(long long frame, float simulated);
  bool finished(long long frame) const { return frame >= recording_.frames; }

 private:
  const InputRecording& recording_;
  std::size_t next_ = 0;
  std::size_t nextTime_ = 0;
};

}  // namespace engine
