#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::audio {

// A sound the device holds (a rendered buffer).
struct SoundId {
  static constexpr std::uint32_t kNone = ~0u;
  std::uint32_t index = kNone;
  explicit operator bool() const { return index != kNone; }
  bool operator==(const SoundId&) const = default;
};

// One playing voice. The generation makes a handle to a voice that has finished (or was
// stolen) stale, so it can no longer change the voice's next sound.
struct VoiceId {
  std::uint32_t slot = ~0u;
  std::uint32_t generation = 0;
  explicit operator bool() const { return slot != ~0u; }
};

struct PlayOptions {
  float gain = 1.0f;   // 0..1
  float pitch = 1.0f;  // playback rate, 0.25..4
  float pan = 0.0f;    // -1 left .. 1 right
  bool loop = false;
  bool stealable = true;  // false for what must keep sounding (the music, a loop)
};

// Voices on OpenAL: a fixed number of sources, made once, with the sounds they play.
// When every voice is busy a new sound takes the quietest stealable one (the oldest of
// equally quiet ones). The mix cannot clip: the listener's gain is kept at or below one
// over the sum of the busy voices' peak levels. Without an output the device is silent:
// every call works and nothing is heard.
class AudioDevice {
 public:
  enum class Kind { Silent, Output, Loopback };
  static constexpr int kDefaultVoices = 16;

  // The default output. Without one, or with BEELINE_NO_AUDIO set to anything but 0, a
  // silent device, and one line in the log (once a run) that says so.
  static std::unique_ptr<AudioDevice> OpenOutput(int voices = kDefaultVoices);
  // An offline device that mixes only when Render is called (OpenAL Soft's loopback);
  // null when the extension is missing.
  static std::unique_ptr<AudioDevice> OpenLoopback(int sampleRate, int voices = kDefaultVoices);
  static std::unique_ptr<AudioDevice> OpenSilent(int voices = kDefaultVoices);

  // The device the game plays on: a silent one until SetShared gives another.
  static AudioDevice& Shared();
  static void SetShared(std::unique_ptr<AudioDevice> device);

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Kind kind() const { return kind_; }
  bool silent() const { return kind_ == Kind::Silent; }
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  int busyVoices() const;
  // Busy voices that may be stolen: the one-shot sounds, not the loops kept sounding.
  int busyStealableVoices() const;
  // Unique to this device in the run, so what was made for a device is not reused by
  // another one that happens to take its address.
  std::uint64_t serial() const { return serial_; }
  // Samples a second of the output (0 for a silent device).
  int sampleRate() const { return outputRate_; }

  // Takes mono samples in [-1, 1] (louder ones are clamped).
  SoundId AddSound(std::span<const float> samples, int sampleRate);
  double SoundSeconds(SoundId sound) const;

  // Empty when the sound is unknown, the device is paused, or every voice is busy with
  // something that may not be stolen.
  VoiceId Play(SoundId sound, const PlayOptions& options = {});
  bool IsPlaying(VoiceId voice) const;
  void SetGain(VoiceId voice, float gain);
  void SetPitch(VoiceId voice, float pitch);
  void SetPan(VoiceId voice, float pan);
  void Stop(VoiceId voice);
  void StopAll();

  void SetMasterVolume(float volume);
  float masterVolume() const { return master_; }
  // The mix's make-up gain (0..kMaxOutputLevel, 1 as rendered): a mix of quiet voices is
  // brought up to a phone's loudness, and the listener's gain still stays at or below one
  // over the busy voices' peaks, so a crowd of loud sounds is held down instead of clipping.
  static constexpr float kMaxOutputLevel = 4.0f;
  void SetOutputLevel(float level);
  float outputLevel() const { return level_; }
  // The gain the listener is set to now (the master volume, the output level, the headroom).
  float listenerGain() const { return listenerGain_; }
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // The app went to the background (or came back): what plays holds and resumes.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  // Once a frame: frees the voices that have finished and keeps the headroom.
  void Update();

  // Loopback only: mixes the next `frames` stereo frames into `out` (left, right, ...).
  void Render(float* out, int frames);

 private:
  struct Backend;
  struct Voice {
    std::uint32_t source = 0;
    std::uint32_t generation = 0;
    bool busy = false;
    bool loop = false;
    bool stealable = true;
    bool heldByPause = false;
    float gain = 1.0f;
    float peak = 0.0f;
    std::uint64_t order = 0;
  };
  struct Sound {
    std::uint32_t buffer = 0;
    float peak = 0.0f;
    double seconds = 0.0;
  };

  AudioDevice(Kind kind, std::unique_ptr<Backend> backend, int voices);
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  int FreeSlot();
  int StealSlot() const;
  void Release(Voice& v);
  void ReapFinished();
  void ApplyListenerGain();
  void MakeCurrent() const;

  Kind kind_;
  std::unique_ptr<Backend> backend_;
  std::vector<Voice> voices_;
  std::vector<Sound> sounds_;
  int outputRate_ = 0;
  float master_ = 1.0f;
  float level_ = 1.0f;
  bool muted_ = false;
  bool paused_ = false;
  float listenerGain_ = -1.0f;
  std::uint64_t nextOrder_ = 1;
  std::uint64_t serial_ = 0;
};

}  // namespace engine::audio
