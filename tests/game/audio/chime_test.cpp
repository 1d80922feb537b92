#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/audio/music_pattern.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "game/audio/sound_manager.h"

using namespace audio_test;
namespace fs = std::filesystem;

namespace {
// The sound manager alone on a loopback device, music and buzz off: only the chimes sound.
struct Chime : ::testing::Test {
  fs::path data;
  engine::audio::AudioDevice* device = nullptr;
  std::unique_ptr<engine::World> world;

  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_chime_" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::PlayerPrefs::Reload();
    auto d = Loopback();
    BEELINE_NEED_LOOPBACK(d);
    device = d.get();
    engine::audio::AudioDevice::SetShared(std::move(d));
    world = std::make_unique<engine::World>();
    engine::SceneObject& o = world->CreateObject("Sound");
    o.SetActive(false);
    auto& sound = o.AddComponent<SoundManager>();
    sound.MusicGain = 0.0f;
    sound.BuzzGain = 0.0f;
    o.SetActive(true);
    world->Tick(1.0f / 60.0f);
  }
  void TearDown() override {
    world.reset();
    engine::audio::AudioDevice::SetShared(nullptr);
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  // The first tenth of a second of the chime for a swarm of this size, heard alone.
  std::vector<float> ChimeFor(int swarm) {
    for (int i = 0; i < 60; ++i) {
      world->Tick(1.0f / 60.0f);
      Render(*device, kRate / 60);
    }
    SoundManager::FollowerJoined(swarm);
    return Render(*device, kRate / 10);
  }
};

// The chime's pitch over its whole range (two octaves above its 523 Hz).
double ChimePitch(const std::vector<float>& s) { return Pitch(s, 300, 4000); }

// How far apart two renderings are, against the loudness of the first.
double Difference(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return Rms(d) / Rms(a);
}
}  // namespace

// The chime climbs one pentatonic step a bee over two octaves, to the tenth bee's; from
// there it climbs on through its top octave again (the eleventh bee starts it anew, as the
// sixth did), so every bee is heard above the one before it, within a run of five, and
// none above the top step; no swarm at all chimes as the first bee.
TEST_F(Chime, ClimbsWithTheSwarm_OnAcrossTheOctavesOfItsScale) {
  const double first = ChimePitch(ChimeFor(1));
  ASSERT_GT(first, 400.0);
  EXPECT_LT(Difference(ChimeFor(1), ChimeFor(0)), 0.01) << "no swarm";
  double top = 0.0;
  for (int swarm = 2; swarm <= 10; ++swarm) {
    const double pitch = ChimePitch(ChimeFor(swarm));
    EXPECT_NEAR(pitch / first, engine::audio::PentatonicRatio(swarm - 1), 0.04 * engine::audio::PentatonicRatio(swarm - 1))
        << "bee " << swarm;
    top = std::max(top, pitch);
  }
  for (int swarm : {11, 16, 41}) {
    const std::vector<float> chime = ChimeFor(swarm);
    ASSERT_GT(Peak(chime), 0.01f);
    EXPECT_LT(Difference(ChimeFor(6), chime), 0.01) << "bee " << swarm << " starts the top octave anew";
    EXPECT_GT(ChimePitch(ChimeFor(swarm + 1)), ChimePitch(chime) * 1.05) << "bee " << swarm + 1 << " climbs on";
  }
  for (int swarm = 11; swarm <= 30; ++swarm) EXPECT_LE(ChimePitch(ChimeFor(swarm)), top * 1.02) << "bee " << swarm;
}
