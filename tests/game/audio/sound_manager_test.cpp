#include "game/audio/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/audio/music_pattern.h"
#include "game/audio/audio_settings.h"

using namespace audio_test;
namespace fs = std::filesystem;

namespace {
// A World with a sound manager playing on a loopback device, rendered frame by frame as
// the output would be.
struct SoundWorld : ::testing::Test {
  static constexpr float kDt = 1.0f / 60.0f;
  fs::path data;
  engine::audio::AudioDevice* device = nullptr;
  std::unique_ptr<engine::World> world;
  SoundManager* sound = nullptr;

  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_sound_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    // Drops what was loaded before the path changed, so the test begins with the empty folder's
    // preferences.
    engine::PlayerPrefs::Reload();
    auto d = Loopback();
    // Skipping in SetUp leaves the test body out, but TearDown still runs, with world and device
    // null.
    if (!d) GTEST_SKIP() << "OpenAL Soft's loopback device (ALC_SOFT_loopback) is missing: nothing to listen with";
    device = d.get();
    engine::audio::AudioDevice::SetShared(std::move(d));
  }
  void TearDown() override {
    // The world goes first, so its manager is destroyed while the device it plays on still exists.
    world.reset();
    engine::audio::AudioDevice::SetShared(nullptr);
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  void Make(float musicGain, float buzzGain = 0.3f) {
    world = std::make_unique<engine::World>();
    engine::SceneObject& o = world->CreateObject("Sound");
    // Inactive while the gains are set, so the manager starts with the test's values and not its
    // defaults.
    o.SetActive(false);
    sound = &o.AddComponent<SoundManager>();
    sound->MusicGain = musicGain;
    sound->BuzzGain = buzzGain;
    o.SetActive(true);
  }
  // Frames of the game, each followed by the output's share of samples; the last `keep`
  // frames' samples are returned.
  std::vector<float> Frames(int n, int keep = 0, const std::function<void()>& eachFrame = {}) {
    std::vector<float> kept;
    for (int i = 0; i < n; ++i) {
      if (eachFrame) eachFrame();
      world->Tick(kDt);
      auto s = Render(*device, kRate / 60);
      // With n = 45 and keep = 15, frames 30 to 44 are kept; the earlier ones let the sound
      // settle.
      if (i >= n - keep) kept.insert(kept.end(), s.begin(), s.end());
    }
    return kept;
  }
};
}  // namespace

TEST_F(SoundWorld, TheBuzzRisesInPitchAndLevelWithTheBeesSpeed) {
  Make(0.0f);
  auto flyAt = [&](float speed) {
    return Frames(45, 15, [&] { SoundManager::WingSpeed(speed, 10.0f); });
  };
  const auto slow = flyAt(5.0f);
  const auto fast = flyAt(20.0f);
  const double slowPitch = Pitch(slow), fastPitch = Pitch(fast);
  ASSERT_GT(slowPitch, 100.0);
  EXPECT_GT(fastPitch / slowPitch, 1.25) << slowPitch << " Hz slow, " << fastPitch << " Hz fast";
  EXPECT_GT(Rms(fast), Rms(slow));
  // The bee stops (the level ended): the buzz fades out.
  EXPECT_LT(Rms(Frames(60, 10)), 0.1 * Rms(fast));
}

TEST_F(SoundWorld, TheMusicPlays_DipsUnderAnEffect_AndComesBack) {
  Make(0.35f);
  EXPECT_GT(Rms(Frames(30, 30)), 0.005);
  EXPECT_NEAR(sound->musicLevel(), 0.35f, 0.01f);
  SoundManager::Play(Sfx::KnockBack);
  Frames(6);
  // Six frames are 0.1 s; by then the level must be under 0.35 * 0.6 = 0.21.
  EXPECT_LT(sound->musicLevel(), 0.35f * 0.6f);
  EXPECT_GT(sound->musicLevel(), 0.0f) << "under, not gone";
  Frames(120);
  EXPECT_GT(sound->musicLevel(), 0.3f);
}

TEST_F(SoundWorld, SoundSwitchedOff_TheGameIsSilent_AndStaysSoAfterARestart) {
  Make(0.35f);
  ASSERT_GT(Peak(Frames(20, 5)), 0.01f);
  AudioSettings::SetSoundOn(false);
  SoundManager::Play(Sfx::GodMode);
  // Lets sound already on its way run out; exact silence is asked of later frames.
  Frames(2);
  EXPECT_EQ(Peak(Frames(20, 18)), 0.0f);

  // A restart: the preferences are read from the file again, a new scene starts.
  world.reset();
  engine::PlayerPrefs::Reload();
  device->SetMuted(false);  // the device knows nothing of the setting; the manager applies it
  Make(0.35f);
  EXPECT_FALSE(AudioSettings::SoundOn());
  EXPECT_EQ(Peak(Frames(20, 18)), 0.0f);
  AudioSettings::SetSoundOn(true);
  EXPECT_GT(Peak(Frames(20, 10)), 0.01f);
}

TEST_F(SoundWorld, TheAppsPause_HoldsTheSound_AndItsReturnResumesIt) {
  Make(0.35f);
  ASSERT_GT(Peak(Frames(20, 5)), 0.01f);
  world->NotifyApplicationPause(true);
  // The world is not ticked while paused, yet the device is still pulled: one buffer is dropped,
  // then half a second must be silent.
  Render(*device, kBuffer);
  EXPECT_EQ(Peak(Render(*device, kRate / 2)), 0.0f);
  world->NotifyApplicationPause(false);
  EXPECT_GT(Peak(Frames(10, 5)), 0.01f);
}

TEST_F(SoundWorld, AButtonClick_SoundsInItsFrame) {
  Make(0.0f, 0.0f);
  Frames(5);
  auto& button = world->CreateObject("Button").AddComponent<engine::ui::Button>();
  int clicks = 0;
  button.onClick().Add([&] { ++clicks; });
  Render(*device, kBuffer);
  button.Click();
  const auto heard = Render(*device, kBuffer);
  EXPECT_EQ(clicks, 1);
  EXPECT_GE(FirstSound(heard), 0);
  EXPECT_GT(Peak(heard), 0.01f);
}

// A sound is heard from the side of the screen its source is on: the camera looks down the
// track, a burst at the left edge is louder in the left ear, one in the middle is even,
// and without a camera everything is in the middle.
TEST_F(SoundWorld, ASoundIsHeardFromItsSideOfTheScreen) {
  Make(0.0f, 0.0f);
  EXPECT_EQ(SoundManager::PanFor({-5.0f, 0.0f, 10.0f}), 0.0f) << "no camera yet";
  world->CreateObject("Camera").AddComponent<engine::Camera>();
  Frames(2);
  auto heardFrom = [&](glm::vec3 where) {
    Frames(60);
    SoundManager::PlayAt(Sfx::WallBurst, where);
    const std::vector<float> s = Render(*device, kRate / 5);
    double left = 0.0, right = 0.0;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      left += double(s[i]) * s[i];
      right += double(s[i + 1]) * s[i + 1];
    }
    return std::sqrt(left / std::max(right, 1e-12));
  };
  EXPECT_NEAR(SoundManager::PanFor({0.0f, 0.0f, 10.0f}), 0.0f, 1e-4f);
  EXPECT_LT(SoundManager::PanFor({-3.0f, 0.0f, 10.0f}), -0.3f);
  EXPECT_NEAR(SoundManager::PanFor({-300.0f, 0.0f, 10.0f}), -SoundManager::kPanWidth, 1e-4f) << "off the screen";
  EXPECT_GT(SoundManager::PanFor({3.0f, 0.0f, -10.0f}), 0.0f) << "behind the camera, on its right";
  EXPECT_GT(heardFrom({-3.0f, 0.0f, 10.0f}), 1.5) << "left louder";
  EXPECT_LT(heardFrom({3.0f, 0.0f, 10.0f}), 1.0 / 1.5) << "right louder";
  EXPECT_NEAR(heardFrom({0.0f, 0.0f, 10.0f}), 1.0, 0.05) << "even in the middle";
}

TEST_F(SoundWorld, AWorldsMusic_ReplacesTheLoopAudibly_OnceForTheSameWorld_AndTheGamesLoopComesBack) {
  Make(0.5f, 0.0f);
  // A loop that is one held tone, so what plays can be told by its pitch.
  engine::audio::MusicPattern tone;
  tone.bpm = 120.0f;
  tone.root = 440.0f;
  tone.gain = 0.5f;
  engine::audio::MusicTrack held;
  held.instrument.wave = engine::audio::Wave::Sine;
  held.instrument.attack = 0.01f;
  held.instrument.sustain = 1.0f;
  held.instrument.release = 0.01f;
  held.instrument.length = 0.25f;
  held.instrument.lowpass = 0.0f;
  held.notes = {0, 0, 0, 0};
  tone.tracks = {held};

  Frames(20);
  const engine::audio::SoundId gameLoop = sound->musicSound();
  const double before = Pitch(Frames(30, 30));
  SoundManager::UseMusic("Worlds/Tone.json", &tone);
  EXPECT_EQ(sound->musicKey(), "Worlds/Tone.json");
  EXPECT_NE(sound->musicSound(), gameLoop);
  Frames(10);
  EXPECT_NEAR(Pitch(Frames(30, 30)), 440.0, 15.0) << "the world's loop is what is heard";
  // The same world again (the next level of it): the loop goes on, not made again.
  const engine::audio::SoundId worldLoop = sound->musicSound();
  SoundManager::UseMusic("Worlds/Tone.json", &tone);
  EXPECT_EQ(sound->musicSound(), worldLoop);
  // A world without music of its own plays the game's loop again.
  SoundManager::UseMusic("Worlds/Meadow.json", nullptr);
  EXPECT_EQ(sound->musicSound(), gameLoop);
  EXPECT_EQ(sound->musicKey(), "");
  Frames(10);
  EXPECT_GT(std::abs(Pitch(Frames(30, 30)) - 440.0), 30.0) << "before the change the loop sounded at " << before << " Hz";
}
