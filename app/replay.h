#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/options.h"
#include "engine/input/input_recording.h"

namespace engine {
class World;
}

// A hash of what a level leaves behind: the player's placement, its followers, the score
// and every save entry. Two runs that played a level alike give the same hash.
std::string StateHash(engine::World& world);

// --record and --replay: the part of a run the main loop calls, kept apart from the loop
// so that it only needs "before each frame" and "a level ended".
//
// A recording keeps the seed, the save files the run started from, the screen size and
// every input event; a replay puts those files into a scratch data folder, feeds the
// events back frame by frame, headless, and compares the level hashes with the ones the
// recorded run printed.
class ReplayHooks {
 public:
  ReplayHooks() = default;
  ReplayHooks(const ReplayHooks&) = delete;
  ReplayHooks& operator=(const ReplayHooks&) = delete;
  ~ReplayHooks();

  // Before the World is made: loads a replay (and points the data folder at its scratch
  // copy, and seeds the random numbers) or notes what a recording starts from. The
  // problem when the replay cannot be set up, nothing when ready.
  [[nodiscard]] std::optional<std::string> Prepare(const AppOptions& options);
  bool recording() const { return recorder_ != nullptr; }
  bool replaying() const { return recorded_.has_value(); }
  // The screen size the recorded run's input used.
  glm::ivec2 screen() const { return {recorded_->width, recorded_->height}; }

  void Attach(engine::World& world);
  // Before each Tick: records the frame, or injects its recorded input. Returns the
  // frame time to tick with.
  float BeforeTick(engine::World& world, long long frame, float dt);
  bool replayFinished(long long frame) const { return player_ && player_->finished(frame); }
  // The frames the recorded run lasted.
  long long recordedFrames() const { return recorded_ ? recorded_->frames : 0; }
  // The recording can take nothing more: the run ends before its next frame.
  bool recordingFull() const { return recorder_ && recorder_->full(); }
  // At the end of a level: prints the hash line (and keeps it).
  void LevelEnded(engine::World& world, const std::string& level);
  // After the run of `frames` frames: writes the recording, or compares the replay's
  // hashes with it; a replay `cutShort` (by --frames or a quit) with the hashes it
  // reached. Returns the exit status (0, 1 when the file cannot be written, 6 when they
  // differ).
  int Finish(long long frames, bool cutShort);

 private:
  std::optional<engine::InputRecording> recorded_;
  std::unique_ptr<engine::InputPlayer> player_;
  std::unique_ptr<engine::InputRecorder> recorder_;
  std::string recordFile_;
  std::filesystem::path scratch_;
  std::vector<std::string> hashes_;
};
