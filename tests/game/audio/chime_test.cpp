#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../engine/audio/audio_test_support.h"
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

// How far apart two renderings are, against the loudness of the first.
double Difference(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return Rms(d) / Rms(a);
}
}  // namespace

// The chime climbs one pentatonic step a bee up to its highest step, the eighth bee's; a
// larger swarm goes on chiming at that height instead of squeaking ever higher, and no
// swarm at all chimes as the first bee.
TEST_F(Chime, ClimbsWithTheSwarm_ThenStaysAtItsHighestStep) {
  ASSERT_GT(Pitch(ChimeFor(1)), 400.0);
  const std::vector<float> top = ChimeFor(8);
  ASSERT_GT(Peak(top), 0.01f);
  EXPECT_GT(Difference(top, ChimeFor(7)), 0.3) << "the eighth bee still climbs";
  for (int swarm : {9, 12, 40}) EXPECT_LT(Difference(top, ChimeFor(swarm)), 0.01) << "a swarm of " << swarm;
  EXPECT_LT(Difference(ChimeFor(1), ChimeFor(0)), 0.01) << "no swarm";
}
