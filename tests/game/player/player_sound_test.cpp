/*
 * Listens to what the player's touches on the track sound and feel like. The fixture puts the
 * game's sound on a loopback device whose output the tests render and measure, and records
 * vibrations in a list in place of the real ones. A test makes a track object, gives it a frame,
 * hands it straight to the trigger control's DecideAction, and then examines the rendered samples,
 * the recorded vibrations or the text in the world. Game time and audio time advance separately,
 * through Frames and Render, so silence before an event has to be made by stepping both.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/audio/music_pattern.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/platform/application.h"
#include "engine/platform/haptics.h"
#include "engine/platform/preferences.h"
#include "engine/render/text_mesh.h"
#include "game/audio/audio_settings.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/fx/floating_text.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/player/player_trigger_control.h"
#include "game/track/i_follower.h"
#include "game/track/interactable_base.h"
#include "player_test_support.h"

using namespace audio_test;
namespace fs = std::filesystem;

namespace {
// A player flying the test track with the game's sound on a loopback device (music and
// buzz off, so only the events are heard) and the vibrations recorded.
struct PlayerSound : PlayerWorld {
  fs::path data;
  // Not owned: the shared slot holds the device from SetUp until TearDown clears it, and it stays
  // null when the test is skipped.
  engine::audio::AudioDevice* device = nullptr;
  PlayerTriggerControl* trigger = nullptr;
  PlayerFollowerManager* swarm = nullptr;
  // Milliseconds and strength of each vibration, in the order they were asked for.
  std::vector<std::pair<int, float>> vibrations;

  void SetUp() override {
    PlayerWorld::SetUp();
    // Process id and test name keep tests that run at the same time out of each other's
    // preferences.
    data = fs::temp_directory_path() / ("beeline_psound_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    // Reloaded once the path points to the empty directory, so settings left by another test don't
    // count.
    engine::PlayerPrefs::Reload();
    engine::Haptics::SetBackend([this](int ms, float strength) { vibrations.emplace_back(ms, strength); });
    auto d = Loopback();
    // Skipping leaves SetUp here, and the test body doesn't run, but TearDown still does, so it
    // has to cope with a player and a device that were never made.
    if (!d) GTEST_SKIP() << "OpenAL Soft's loopback device (ALC_SOFT_loopback) is missing: nothing to listen with";
    device = d.get();
    engine::audio::AudioDevice::SetShared(std::move(d));
    engine::SceneObject& o = world->CreateObject("Sound");
    // Inactive while the component is added, so both gains are already 0 when the sound manager
    // wakes; the device is shared before that for the same reason.
    o.SetActive(false);
    auto& sound = o.AddComponent<SoundManager>();
    sound.MusicGain = 0.0f;
    sound.BuzzGain = 0.0f;
    o.SetActive(true);

    engine::SceneObject& p = Player<PlayerMovementControl, PlayerTriggerControl, PlayerFollowerManager>();
    p.AddComponent<engine::SphereCollider>().SetIsTrigger(true);
    p.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    trigger = p.GetComponent<PlayerTriggerControl>();
    swarm = p.GetComponent<PlayerFollowerManager>();
    p.GetComponent<PlayerMovementControl>()->CurrentForwardSpeed = 10;
    Frames(1);
    PressStart();
    Frames(2);
  }
  void TearDown() override {
    // The world goes first, while the device and the vibration backend are still in place. The
    // backend holds a pointer to this fixture and must be removed before the fixture is gone.
    PlayerWorld::TearDown();
    engine::Haptics::SetBackend(nullptr);
    engine::audio::AudioDevice::SetShared(nullptr);
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  // Follower pickups need T = IFollower to be able to join the swarm; for the other types the base
  // class with its Itype is enough.
  template <class T = InteractableBase>
  T& Object(InteractableType type, float value = 1.0f) {
    engine::SceneObject& o = world->CreateObject("Track object");
    // Far ahead of the bee, which covers about 10 units in a second of Quiet, so the events come
    // from the tests' own calls and not from a collision.
    o.transform().SetPosition({0, 0, 150});
    world->CreateObject("Model", &o.transform());
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    T& it = o.AddComponent<T>();
    it.Itype = type;
    it.Value = value;
    return it;
  }
  // Lets what sounds die away, so the next event is heard alone.
  void Quiet() {
    // Sixty frames with a sixtieth of a second of audio each, so both clocks move on by one
    // second.
    for (int i = 0; i < 60; ++i) {
      Frames(1);
      Render(*device, kRate / 60);
    }
  }
};
}  // namespace

TEST_F(PlayerSound, EveryPickup_IsHeardWithinOneAudioBufferOfItsFrame) {
  const InteractableType types[] = {InteractableType::Follower, InteractableType::SpeedBoost, InteractableType::SlowDown,
                                    InteractableType::ExtraPoint, InteractableType::GodMode, InteractableType::KockBack};
  for (InteractableType type : types) {
    SCOPED_TRACE(static_cast<int>(type));
    InteractableBase& it = type == InteractableType::Follower ? Object<IFollower>(type) : Object(type);
    Frames(1);
    Quiet();
    // Complete silence first, so any sample heard afterwards belongs to this event.
    ASSERT_EQ(Peak(Render(*device, kBuffer)), 0.0f);
    trigger->DecideAction(it);
    // No frame is stepped in between: the sound has to be started by the call itself to be in this
    // buffer.
    const auto buffer = Render(*device, kBuffer);
    const int at = FirstSound(buffer);
    ASSERT_GE(at, 0) << "nothing heard in the buffer after the event";
    EXPECT_LT(at, kBuffer);
    // Loudness is judged over the next four buffers, since a sound may still be swelling in its
    // first.
    EXPECT_GT(Peak(Render(*device, kBuffer * 4)), 0.02f);
  }
}

TEST_F(PlayerSound, TheJoiningChime_ClimbsThePentatonicScaleWithTheSwarm) {
  std::vector<double> pitches;
  for (int bee = 1; bee <= 3; ++bee) {
    IFollower& f = Object<IFollower>(InteractableType::Follower);
    Frames(1);
    Quiet();
    trigger->DecideAction(f);
    ASSERT_EQ(swarm->Followers.size(), static_cast<std::size_t>(bee));
    Render(*device, kBuffer);  // past the attack
    // A twentieth of a second of the steady tone is measured. Only ratios to the first chime are
    // compared, so the scale's base note may change.
    pitches.push_back(Pitch(Render(*device, kRate / 20)));
  }
  // Also stops the test when no pitch was found, before the divisions below.
  ASSERT_GT(pitches[0], 400.0);
  EXPECT_NEAR(pitches[1] / pitches[0], engine::audio::PentatonicRatio(1), 0.03);
  EXPECT_NEAR(pitches[2] / pitches[0], engine::audio::PentatonicRatio(2), 0.03);
}

TEST_F(PlayerSound, AKnockBackVibratesFirmly_APickupSoftly_NothingWithVibrationOff) {
  IFollower& bee = Object<IFollower>(InteractableType::Follower);
  InteractableBase& spikes = Object(InteractableType::KockBack);
  InteractableBase& boost = Object(InteractableType::SpeedBoost);
  Frames(1);
  trigger->DecideAction(bee);
  trigger->DecideAction(spikes);
  ASSERT_EQ(vibrations.size(), 2u);
  // The bee was touched first, so entry 0 is the pickup and entry 1 the knock-back, which must be
  // both longer and stronger.
  EXPECT_LT(vibrations[0].first, vibrations[1].first);
  EXPECT_LT(vibrations[0].second, vibrations[1].second);

  AudioSettings::SetVibrationOn(false);
  trigger->DecideAction(boost);
  // Still two: the boost added none.
  EXPECT_EQ(vibrations.size(), 2u);
}

// Every touch of the track is felt, each as its own vibration: a pickup, a slow-down, a
// honey wall and a knock-back are told apart by length and strength.
TEST_F(PlayerSound, EveryTouchVibrates_EachItsOwnWay) {
  using Touch = HapticFeedback::Touch;
  InteractableBase& slow = Object(InteractableType::SlowDown);
  Frames(1);
  trigger->DecideAction(slow);
  ASSERT_EQ(vibrations.size(), 1u) << "a slow-down";
  const auto p = HapticFeedback::PatternOf(Touch::SlowDown);
  EXPECT_EQ(vibrations[0], std::make_pair(p.milliseconds, p.strength));

  std::vector<std::pair<int, float>> seen;
  for (Touch t : {Touch::Pickup, Touch::SlowDown, Touch::WallBurst, Touch::KnockBack}) {
    const auto q = HapticFeedback::PatternOf(t);
    EXPECT_GT(q.milliseconds, 0);
    // Each pattern is compared with those before it, six pairs for the four touches; a difference
    // in length or strength alone is enough.
    for (const auto& other : seen) EXPECT_NE(other, std::make_pair(q.milliseconds, q.strength));
    seen.emplace_back(q.milliseconds, q.strength);
  }
}

// A knock-back that throws the swarm away shows it: a red "-N" (the swarm's size) rises
// where the swarm was and stays about a second; one with no swarm shows nothing.
TEST_F(PlayerSound, AKnockBack_ShowsTheSwarmLostAsARedMinusN) {
  // Pickups can raise floating texts too, so the loss is picked out by its leading minus sign;
  // null means none is showing.
  auto lostText = [&]() -> FloatingText* {
    for (FloatingText* t : world->FindObjectsOfType<FloatingText>())
      if (auto* mesh = t->GetComponent<engine::TextMesh>(); mesh && mesh->text.starts_with("-")) return t;
    return nullptr;
  };
  InteractableBase& first = Object(InteractableType::KockBack);
  Frames(1);
  trigger->DecideAction(first);
  Frames(1);
  EXPECT_EQ(lostText(), nullptr) << "nothing lost, nothing shown";

  for (int bee = 0; bee < 3; ++bee) {
    IFollower& f = Object<IFollower>(InteractableType::Follower);
    Frames(1);
    trigger->DecideAction(f);
  }
  ASSERT_EQ(swarm->Followers.size(), 3u);
  InteractableBase& spikes = Object(InteractableType::KockBack);
  Frames(1);
  // The swarm is emptied within this call, so the text is right only if the size was taken before
  // the loss.
  trigger->DecideAction(spikes);
  Frames(1);
  FloatingText* shown = lostText();
  ASSERT_NE(shown, nullptr);
  auto* mesh = shown->GetComponent<engine::TextMesh>();
  EXPECT_EQ(mesh->text, "-3");
  EXPECT_GT(mesh->color.r, 0.8f);
  EXPECT_LT(mesh->color.g, 0.4f) << "red, not the pickups' gold";
  // The constant ties the text to the control's setting, and the bound of 0.9 below keeps that
  // setting near a second.
  EXPECT_FLOAT_EQ(shown->lifetime, PlayerTriggerControl::kSwarmLostSeconds);
  EXPECT_GE(shown->lifetime, 0.9f);
}
