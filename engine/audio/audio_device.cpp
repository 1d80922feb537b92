/*
 * Plays sounds on a fixed pool of OpenAL sources and keeps the bookkeeping that OpenAL does not:
 * which voices are busy, how loud each can get and in what order they started. Play claims a slot,
 * sets the source up, lowers the listener's gain if needed and only then starts it; Update gives
 * finished slots back. A silent device has no backend but runs the same bookkeeping, so callers
 * need no special case. OpenAL works on one current context, so MakeCurrent comes before the
 * source, buffer and listener calls.
 */
#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef ALC_APIENTRY  // emscripten's headers have no calling-convention macro
#define ALC_APIENTRY
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/log.h"

namespace engine::audio {

namespace {
// Loopback device (ALC_SOFT_loopback) and output limiter (ALC_SOFT_output_limiter) names,
// spelled out so that only the OpenAL 1.1 core headers are needed.
constexpr ALCint kFormatChannels = 0x1990;  // ALC_FORMAT_CHANNELS_SOFT
constexpr ALCint kFormatType = 0x1991;      // ALC_FORMAT_TYPE_SOFT
constexpr ALCint kStereo = 0x1501;          // ALC_STEREO_SOFT
constexpr ALCint kFloat = 0x1406;           // ALC_FLOAT_SOFT
constexpr ALCint kOutputLimiter = 0x199A;   // ALC_OUTPUT_LIMITER_SOFT
constexpr ALCint kRefreshHz = 100;          // mix updates of about 10 ms
using LoopbackOpen = ALCdevice*(ALC_APIENTRY*)(const ALCchar*);
using RenderSamples = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);

std::unique_ptr<AudioDevice>& SharedSlot() {
  static std::unique_ptr<AudioDevice> shared;
  return shared;
}

// Unset, empty and exactly "0" leave the sound on; other values, even "false", switch it off.
bool AudioSwitchedOffByEnvironment() {
  const char* v = std::getenv("BEELINE_NO_AUDIO");
  return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace

// Owns the device and its context. The context goes first, and is made not current before that,
// because OpenAL wants a device closed only after its contexts. Null members are skipped, so an
// opening that fails halfway cleans up by itself.
struct AudioDevice::Backend {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  RenderSamples render = nullptr;
  ~Backend() {
    if (context) {
      if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }
};

// Takes at least one voice, whatever was asked. With a null backend the sources stay 0 and the
// output rate 0.
AudioDevice::AudioDevice(Kind kind, std::unique_ptr<Backend> backend, int voices)
    : kind_(kind), backend_(std::move(backend)), voices_(static_cast<std::size_t>(std::max(voices, 1))) {
  static std::uint64_t serials = 0;
  serial_ = ++serials;
  if (!backend_) return;
  MakeCurrent();
  // Positions serve only to pan: without a distance model a source's place does not change its
  // loudness.
  alDistanceModel(AL_NONE);
  ALCint rate = 0;
  alcGetIntegerv(backend_->device, ALC_FREQUENCY, 1, &rate);
  outputRate_ = rate;
  for (Voice& v : voices_) {
    ALuint s = 0;
    alGenSources(1, &s);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    v.source = s;
  }
  ApplyListenerGain();
}

AudioDevice::~AudioDevice() {
  if (!backend_) return;
  MakeCurrent();
  for (Voice& v : voices_) {
    ALuint s = v.source;
    alSourceStop(s);
    alDeleteSources(1, &s);
  }
  // The buffers go after the sources, since OpenAL refuses to delete a buffer still attached to
  // one. The backend, a member, is destroyed after this body, so the context is still there for
  // these calls.
  for (Sound& sound : sounds_) {
    ALuint b = sound.buffer;
    alDeleteBuffers(1, &b);
  }
}

std::unique_ptr<AudioDevice> AudioDevice::OpenSilent(int voices) {
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Silent, nullptr, voices));
}

std::unique_ptr<AudioDevice> AudioDevice::OpenOutput(int voices) {
  static bool told = false;
  // Falls back to a silent device; the static flag keeps later failed openings from logging again.
  auto quiet = [&](const std::string& why) {
    if (!told) Log::System(LogLevel::Info, "audio: " + why + ", the game runs silent");
    told = true;
    return OpenSilent(voices);
  };
  if (AudioSwitchedOffByEnvironment()) return quiet("switched off by BEELINE_NO_AUDIO");
  auto backend = std::make_unique<Backend>();
  backend->device = alcOpenDevice(nullptr);
  if (!backend->device) return quiet("no audio output device");
  const ALCint attributes[] = {ALC_REFRESH, kRefreshHz, 0};
  backend->context = alcCreateContext(backend->device, attributes);
  // The refresh is a wish, but emscripten's OpenAL (on the browser's Web Audio, which
  // mixes in quanta of its own) refuses a context asked with any attribute it does not
  // know: without this second ask the browser build was silent.
  if (!backend->context) backend->context = alcCreateContext(backend->device, nullptr);
  if (!backend->context) return quiet("the audio device refused a context");
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Output, std::move(backend), voices));
}

std::unique_ptr<AudioDevice> AudioDevice::OpenLoopback(int sampleRate, int voices) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  auto open = reinterpret_cast<LoopbackOpen>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto backend = std::make_unique<Backend>();
  backend->render = reinterpret_cast<RenderSamples>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !backend->render) return nullptr;
  backend->device = open(nullptr);
  if (!backend->device) return nullptr;
  // The limiter would hide a mix that clips; the tests want to see it.
  const bool limiter = alcIsExtensionPresent(backend->device, "ALC_SOFT_output_limiter");
  // Pairs of name and value, ended by a 0. Without the limiter extension its name becomes that 0,
  // so the list ends there and the last two entries are not read.
  const ALCint attributes[] = {kFormatChannels, kStereo, kFormatType, kFloat, ALC_FREQUENCY, sampleRate,
                               limiter ? kOutputLimiter : 0, ALC_FALSE, 0};
  backend->context = alcCreateContext(backend->device, attributes);
  if (!backend->context) return nullptr;
  return std::unique_ptr<AudioDevice>(new AudioDevice(Kind::Loopback, std::move(backend), voices));
}

AudioDevice& AudioDevice::Shared() {
  auto& slot = SharedSlot();
  if (!slot) slot = OpenSilent();
  return *slot;
}

// The device held before is destroyed here, so a reference taken from Shared must not be kept
// across this call. After a null device the next Shared makes a silent one.
void AudioDevice::SetShared(std::unique_ptr<AudioDevice> device) { SharedSlot() = std::move(device); }

void AudioDevice::MakeCurrent() const {
  if (backend_ && alcGetCurrentContext() != backend_->context) alcMakeContextCurrent(backend_->context);
}

int AudioDevice::busyVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.busy; }));
}

int AudioDevice::busyStealableVoices() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.busy && v.stealable; }));
}

// Length and peak are worked out without a backend too, as the headroom and the choice of a voice
// to steal use the peak. Sounds are only ever appended, so an id stays good for the device's life.
SoundId AudioDevice::AddSound(std::span<const float> samples, int sampleRate) {
  Sound sound;
  sound.seconds = sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  for (float s : samples) sound.peak = std::max(sound.peak, std::min(std::abs(s), 1.0f));
  if (backend_ && sampleRate > 0 && !samples.empty()) {
    MakeCurrent();
    std::vector<std::int16_t> pcm(samples.size());
    // Clamped before scaling, so a sample of 1.5 becomes 32767 instead of overflowing 16 bits; 0.5
    // becomes 16383.
    for (std::size_t i = 0; i < samples.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), sampleRate);
    sound.buffer = b;
  }
  sounds_.push_back(sound);
  return SoundId{static_cast<std::uint32_t>(sounds_.size() - 1)};
}

double AudioDevice::SoundSeconds(SoundId sound) const {
  return sound && sound.index < sounds_.size() ? sounds_[sound.index].seconds : 0.0;
}

// Turns a handle into its voice, or null once that voice was released: Release raises the
// generation, so an older handle no longer matches even when the slot is busy again.
AudioDevice::Voice* AudioDevice::Find(VoiceId id) {
  if (!id || id.slot >= voices_.size()) return nullptr;
  Voice& v = voices_[id.slot];
  return v.busy && v.generation == id.generation ? &v : nullptr;
}

const AudioDevice::Voice* AudioDevice::Find(VoiceId id) const { return const_cast<AudioDevice*>(this)->Find(id); }

// Looks first without asking OpenAL, and reaps only when the pool seems full. Returns -1 when it
// still is.
int AudioDevice::FreeSlot() {
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].busy) return static_cast<int>(i);
  if (backend_) ReapFinished();  // a voice may have finished since the last frame
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].busy) return static_cast<int>(i);
  return -1;
}

// Play calls this only after FreeSlot found nothing, so every voice here is busy. Loudness is gain
// times peak: a voice at 0.5 with peak 0.8 (0.4) outlasts one at 0.3 with peak 1.0 (0.3). Within
// 0.0001 they count as equal and the lower order, the older voice, goes.
int AudioDevice::StealSlot() const {
  int best = -1;
  for (std::size_t i = 0; i < voices_.size(); ++i) {
    const Voice& v = voices_[i];
    if (!v.stealable) continue;
    if (best < 0) {
      best = static_cast<int>(i);
      continue;
    }
    const Voice& b = voices_[static_cast<std::size_t>(best)];
    const float loudness = v.gain * v.peak, bestLoudness = b.gain * b.peak;
    if (loudness < bestLoudness - 1e-4f || (std::abs(loudness - bestLoudness) <= 1e-4f && v.order < b.order))
      best = static_cast<int>(i);
  }
  return best;
}

// The caller has made the context current. The source is stopped first because OpenAL does not let
// a playing source change its buffer.
void AudioDevice::Release(Voice& v) {
  if (backend_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
  }
  v.busy = false;
  v.heldByPause = false;
  ++v.generation;
}

VoiceId AudioDevice::Play(SoundId sound, const PlayOptions& options) {
  if (!sound || sound.index >= sounds_.size() || paused_) return {};
  MakeCurrent();
  int slot = FreeSlot();
  if (slot < 0) slot = StealSlot();
  if (slot < 0) return {};
  Voice& v = voices_[static_cast<std::size_t>(slot)];
  if (v.busy) Release(v);
  v.busy = true;
  v.loop = options.loop;
  v.stealable = options.stealable;
  v.gain = std::clamp(options.gain, 0.0f, 1.0f);
  v.peak = sounds_[sound.index].peak;
  v.order = nextOrder_++;
  // Read after Release, which may just have raised the generation. SetPitch and SetPan below look
  // the voice up by this id, so it must already be marked busy.
  const VoiceId id{static_cast<std::uint32_t>(slot), v.generation};
  if (backend_) {
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(sounds_[sound.index].buffer));
    alSourcei(v.source, AL_LOOPING, options.loop ? AL_TRUE : AL_FALSE);
    alSourcef(v.source, AL_GAIN, v.gain);
    SetPitch(id, options.pitch);
    SetPan(id, options.pan);
  }
  // The headroom is made before the voice sounds, so its first samples cannot clip.
  ApplyListenerGain();
  if (backend_) alSourcePlay(v.source);
  return id;
}

bool AudioDevice::IsPlaying(VoiceId voice) const { return Find(voice) != nullptr; }

void AudioDevice::SetGain(VoiceId voice, float gain) {
  Voice* v = Find(voice);
  if (!v) return;
  v->gain = std::clamp(gain, 0.0f, 1.0f);
  if (backend_) {
    MakeCurrent();
    alSourcef(v->source, AL_GAIN, v->gain);
  }
  ApplyListenerGain();
}

void AudioDevice::SetPitch(VoiceId voice, float pitch) {
  Voice* v = Find(voice);
  if (!v || !backend_) return;
  MakeCurrent();
  alSourcef(v->source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
}

void AudioDevice::SetPan(VoiceId voice, float pan) {
  Voice* v = Find(voice);
  if (!v || !backend_) return;
  MakeCurrent();
  // On a unit circle in front of the listener: equal loudness across the stereo field.
  const float x = std::clamp(pan, -1.0f, 1.0f);
  // A pan of 0.6 gives x 0.6 and z -0.8, at distance 1; the clamp keeps the root's argument from
  // going negative.
  alSource3f(v->source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

void AudioDevice::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) {
    MakeCurrent();
    Release(*v);
    ApplyListenerGain();
  }
}

void AudioDevice::StopAll() {
  MakeCurrent();
  for (Voice& v : voices_)
    if (v.busy) Release(v);
  ApplyListenerGain();
}

void AudioDevice::SetMasterVolume(float volume) {
  master_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyListenerGain();
}

void AudioDevice::SetOutputLevel(float level) {
  level_ = std::clamp(level, 0.0f, kMaxOutputLevel);
  ApplyListenerGain();
}

void AudioDevice::SetMuted(bool muted) {
  muted_ = muted;
  ApplyListenerGain();
}

// The flag is set on a silent device too, so Play refuses and nothing is reaped there while
// paused.
void AudioDevice::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (!backend_) return;
  MakeCurrent();
  for (Voice& v : voices_) {
    if (!v.busy) continue;
    if (paused) {
      ALint state = 0;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      // Only sources really playing are marked. One that had already ended stays unmarked, as
      // playing it on resume would start it again from the beginning.
      if (state == AL_PLAYING) {
        alSourcePause(v.source);
        v.heldByPause = true;
      }
    } else if (v.heldByPause) {
      alSourcePlay(v.source);
      v.heldByPause = false;
    }
  }
}

// With a backend the source's own state decides, and a looping source does not stop by itself. On
// a silent device a loop stays busy until it is stopped or stolen.
void AudioDevice::ReapFinished() {
  if (paused_) return;  // held voices are not finished
  MakeCurrent();
  for (Voice& v : voices_) {
    if (!v.busy) continue;
    bool finished = !v.loop;  // a silent device has no clock: its one-shots end with the frame
    if (backend_) {
      ALint state = 0;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      finished = state == AL_STOPPED || state == AL_INITIAL;
    }
    if (finished) Release(v);
  }
}

void AudioDevice::Update() {
  // Reaped first, so voices that have ended no longer hold the mix down.
  ReapFinished();
  ApplyListenerGain();
}

// Call this after any change to the voices, the volume, the level or the mute.
void AudioDevice::ApplyListenerGain() {
  float load = 0.0f;
  for (const Voice& v : voices_)
    if (v.busy) load += v.gain * v.peak;
  // The load is the worst case, all peaks falling together. At level 4 a load of 0.2 reaches 0.8
  // and keeps the full 4; a load of 0.5 would reach 2, so the gain drops to 1 / 0.5 = 2 and the
  // peak is 1. The division runs only with a load above zero.
  const float headroom = load * level_ > 1.0f ? 1.0f / load : level_;
  const float gain = muted_ ? 0.0f : master_ * headroom;
  // The stored gain starts at -1, which no real gain equals, so the constructor's call gets
  // through to OpenAL.
  if (gain == listenerGain_) return;
  listenerGain_ = gain;
  if (backend_) {
    MakeCurrent();
    alListenerf(AL_GAIN, gain);
  }
}

// `out` must hold two floats a frame. Devices other than loopback fill it with silence, and a
// count of zero or less leaves it untouched.
void AudioDevice::Render(float* out, int frames) {
  if (frames <= 0) return;
  if (kind_ != Kind::Loopback || !backend_ || !backend_->render) {
    std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
    return;
  }
  MakeCurrent();
  backend_->render(backend_->device, out, frames);
}

}  // namespace engine::audio
