// Sound: what it costs to make the game's sounds at start, what the game thread pays
// each frame with every voice busy, and how soon after an event its sound is heard.
//
// The output device mixes on a thread of its own; the game thread only makes OpenAL
// calls. Here the loopback device stands for it (OpenAL Soft mixes only when asked), so
// the frame benchmark is the game thread's share alone and BM_MixOneFrame the mixer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/music_pattern.h"
#include "engine/audio/synth.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/audio/sound_bank.h"
#include "game/audio/sound_manager.h"

namespace {
using engine::audio::AudioDevice;
constexpr int kRate = 44100;
constexpr int kUpdate = 441;  // the output's mix update (ALC_REFRESH 100): 10 ms

std::unique_ptr<AudioDevice> LoopbackOrSkip(benchmark::State& state, int voices = 16) {
  auto d = AudioDevice::OpenLoopback(kRate, voices);
  if (!d) state.SkipWithError("no ALC_SOFT_loopback");
  return d;
}

// Reading Audio/Sounds.json, synthesising every sound and the music loop, and handing
// the buffers to OpenAL: all the game does for sound at start.
void BM_RenderEverySoundAndTheMusicAtStart(benchmark::State& state) {
  auto d = LoopbackOrSkip(state);
  if (!d) return;
  std::size_t samples = 0;
  for (auto _ : state) {
    SoundBank bank = SoundBank::Load();
    bank.RenderInto(*d);
    benchmark::DoNotOptimize(bank);
    state.PauseTiming();
    samples = 0;
    for (int i = 0; i < kSfxCount; ++i) samples += static_cast<std::size_t>(d->SoundSeconds(bank.sound(static_cast<Sfx>(i))) * bank.sampleRate());
    samples += static_cast<std::size_t>(d->SoundSeconds(bank.musicSound()) * bank.sampleRate());
    d = AudioDevice::OpenLoopback(kRate);  // a fresh device: buffers do not pile up
    state.ResumeTiming();
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_RenderEverySoundAndTheMusicAtStart)->Unit(benchmark::kMillisecond);

// The synthesiser alone (no OpenAL), for the share of each.
void BM_SynthesiseEverySoundAndTheMusic(benchmark::State& state) {
  const SoundBank bank = SoundBank::Load();
  const engine::audio::Synth synth(bank.sampleRate());
  for (auto _ : state) {
    for (int i = 0; i < kSfxCount; ++i) benchmark::DoNotOptimize(synth.Render(bank.params(static_cast<Sfx>(i))));
    benchmark::DoNotOptimize(engine::audio::RenderMusic(bank.music(), synth));
  }
}
BENCHMARK(BM_SynthesiseEverySoundAndTheMusic)->Unit(benchmark::kMillisecond);

// One frame of the game thread's sound work with all 16 voices busy: the buzz following
// the speed, the music's ducking, a new sound started (stealing a voice), and the
// device's Update (a state query per voice, the headroom).
void BM_GameThreadSoundPerFrame_16VoicesBusy(benchmark::State& state) {
  auto d = LoopbackOrSkip(state);
  if (!d) return;
  AudioDevice* device = d.get();
  AudioDevice::SetShared(std::move(d));
  engine::Log::SetEnabled(false);
  {
    engine::World world;
    auto& sound = world.CreateObject("Sound").AddComponent<SoundManager>();  // music + buzz: 2 voices
    engine::audio::SoundId tone = device->AddSound(std::vector<float>(kRate, 0.25f), kRate);
    engine::audio::PlayOptions loop;
    loop.loop = true;
    loop.gain = 0.5f;
    for (int i = 0; i < 14; ++i) (void)device->Play(tone, loop);
    if (device->busyVoices() != 16) state.SkipWithError("not every voice is busy");
    std::vector<float> out(2 * kUpdate);
    int frame = 0;
    for (auto _ : state) {
      SoundManager::WingSpeed(10.0f + static_cast<float>(frame % 7), 10.0f);
      if (frame % 4 == 0) SoundManager::Play(Sfx::Follower, 1.2f);
      sound.LateUpdate();
      ++frame;
      if (frame % 64 == 0) {  // let the mixer run now and then, as the output would
        state.PauseTiming();
        device->Render(out.data(), kUpdate);
        state.ResumeTiming();
      }
    }
    state.counters["busy"] = device->busyVoices();
  }
  engine::Log::SetEnabled(true);
  AudioDevice::SetShared(nullptr);
}
BENCHMARK(BM_GameThreadSoundPerFrame_16VoicesBusy)->Unit(benchmark::kMicrosecond);

// The mixer's own work for one 60 Hz frame of output with 16 voices (on the output's
// thread, not the game's).
void BM_MixOneFrame_16Voices(benchmark::State& state) {
  auto d = LoopbackOrSkip(state);
  if (!d) return;
  const SoundBank bank = [&] {
    SoundBank b = SoundBank::Load();
    b.RenderInto(*d);
    return b;
  }();
  engine::audio::PlayOptions loop;
  loop.loop = true;
  for (int i = 0; i < 16; ++i) {
    loop.pitch = 0.8f + 0.03f * i;
    loop.pan = -1.0f + i / 7.5f;
    (void)d->Play(i == 0 ? bank.musicSound() : bank.sound(static_cast<Sfx>(i % kSfxCount)), loop);
  }
  std::vector<float> out(2 * kRate / 60);
  for (auto _ : state) d->Render(out.data(), kRate / 60);
}
BENCHMARK(BM_MixOneFrame_16Voices)->Unit(benchmark::kMicrosecond);

// From the Play call of an event's frame to its first sample at the output, in output
// frames, with the mixer running in updates of 10 ms and the call landing anywhere in
// an update. The figure is the worst over the iterations.
void BM_EventToFirstSample(benchmark::State& state) {
  auto d = LoopbackOrSkip(state);
  if (!d) return;
  SoundBank bank = SoundBank::Load();
  bank.RenderInto(*d);
  std::vector<float> out(2 * kUpdate);
  int worst = 0;
  for (auto _ : state) {
    auto voice = d->Play(bank.sound(Sfx::ExtraPoint));
    int waited = 0;
    for (;;) {
      d->Render(out.data(), kUpdate);
      int first = -1;
      for (int i = 0; i < 2 * kUpdate; ++i)
        if (std::abs(out[static_cast<std::size_t>(i)]) > 1e-4f) {
          first = i / 2;
          break;
        }
      if (first >= 0) {
        waited += first;
        break;
      }
      waited += kUpdate;
      if (waited > kRate) break;
    }
    worst = std::max(worst, waited);
    d->Stop(voice);
    d->Render(out.data(), kUpdate);
    d->Update();
  }
  state.counters["worst_frames"] = worst;
  state.counters["worst_ms"] = 1000.0 * worst / kRate;
}
BENCHMARK(BM_EventToFirstSample)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
