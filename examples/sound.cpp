// A sound: render a chime from its parameters with the synthesiser, hand it to an audio
// device, play it and listen. The example listens through OpenAL Soft's loopback device,
// which mixes into memory; on a machine without it the silent device (what headless runs
// and tests get) takes every call all the same.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/synth.h"
#include "examples/check.h"

int main() {
  using namespace engine::audio;
  constexpr int kRate = 44100;

  // A short bell: a sine with a quick attack and a gentle fall, sliding up a fifth.
  SynthParams chime;
  chime.wave = Wave::Sine;
  chime.frequency = 880.0f;
  chime.slide = 7.0f;
  chime.attack = 0.005f;
  chime.decay = 0.15f;
  chime.sustain = 0.3f;
  chime.length = 0.4f;
  chime.gain = 0.6f;
  const std::vector<float> samples = Synth(kRate).Render(chime);
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  std::printf("rendered %zu samples (%.2f s), peak %.2f\n", samples.size(), samples.size() / double(kRate), peak);
  Check(samples.size() == static_cast<std::size_t>(std::lround(0.4 * kRate)), "the chime lasts its length");
  Check(peak > 0.5f && peak <= 0.6f + 1e-3f, "and peaks at its gain");

  std::unique_ptr<AudioDevice> device = AudioDevice::OpenLoopback(kRate);
  const bool listening = device != nullptr;
  if (!listening) device = AudioDevice::OpenSilent();
  std::printf("device: %s, %d voices\n", listening ? "loopback" : "silent", device->voiceCount());

  const SoundId sound = device->AddSound(samples, kRate);
  const VoiceId voice = device->Play(sound, {.gain = 0.8f, .pan = -0.5f});
  if (!listening) {
    Check(!device->IsPlaying(voice), "the silent device plays nothing, and says so only once in the log");
    return 0;
  }
  Check(device->IsPlaying(voice), "the chime plays");

  // A tenth of a second of the mix: stereo frames, panned to the left.
  std::vector<float> mix(2 * kRate / 10);
  device->Render(mix.data(), kRate / 10);
  float left = 0.0f, right = 0.0f;
  for (std::size_t i = 0; i < mix.size(); i += 2) left = std::max(left, std::fabs(mix[i])), right = std::max(right, std::fabs(mix[i + 1]));
  std::printf("mix peaks: left %.2f, right %.2f\n", left, right);
  Check(left > right && right > 0.0f, "panned left, heard on both sides");

  // Past its end the voice is free again (the game calls Update once a frame).
  std::vector<float> rest(2 * kRate / 2);
  device->Render(rest.data(), kRate / 2);
  device->Update();
  Check(!device->IsPlaying(voice), "and ends by itself");
  return 0;
}
