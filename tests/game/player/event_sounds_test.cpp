#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/enum_names.h"
#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/audio/sound_manager.h"
#include "game/core/central_event_system.h"
#include "game/player/player_follower_manager.h"
#include "tests/game/track/track_fixture.h"

namespace fs = std::filesystem;

namespace {
// The shipped player flying a straight track along +Z through shipped track objects, with
// the game's sound manager (on the silent device: what is asked for is counted by name
// whether or not anything is heard). A pickup placed beside the centre line is never met.
struct EventSounds : TrackFixture {
  fs::path data;
  engine::SceneObject* player = nullptr;
  SoundManager* sound = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    data = fs::temp_directory_path() / ("beeline_event_sounds_" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::PlayerPrefs::Reload();
    sound = &world->CreateObject("Sound").AddComponent<SoundManager>();
    auto& track = world->CreateObject("Track").AddComponent<engine::SplineComputer>();
    track.SetPoints({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}});
    player = &world->Instantiate("Prefabs/Player");
    player->GetComponent<engine::SplineFollower>()->spline = &track;
  }
  void TearDown() override {
    TrackFixture::TearDown();
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  std::array<int, kSfxCount> Counts() const {
    std::array<int, kSfxCount> out{};
    for (int i = 0; i < kSfxCount; ++i) out[static_cast<std::size_t>(i)] = sound->timesPlayed(static_cast<Sfx>(i));
    return out;
  }
};

std::string Describe(const std::array<int, kSfxCount>& counts) {
  std::string out;
  for (int i = 0; i < kSfxCount; ++i)
    if (counts[static_cast<std::size_t>(i)] != 0)
      out += std::string(engine::EnumName(static_cast<Sfx>(i))) + " x" + std::to_string(counts[static_cast<std::size_t>(i)]) + " ";
  return out.empty() ? "nothing" : out;
}
}  // namespace

// Each track object met on the way is heard as its own sound, once, and nothing else is:
// the honey wall's burst, the scatter of a swarm thrown off by a knock-back (only when there
// is a swarm to scatter), each pickup's own sound.
TEST_F(EventSounds, EachObjectFlownThrough_SoundsItsOwnSoundByName_AndNoOther) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, bool>> objects;  // prefab, in the bee's way
    std::vector<std::pair<Sfx, int>> heard;
  };
  const Case cases[] = {
      {"a follower", {{"Follower", true}}, {{Sfx::Follower, 1}}},
      {"a follower beside the track", {{"Follower", false}}, {}},
      {"a speed boost", {{"SpeedBoost", true}}, {{Sfx::Boost, 1}}},
      {"a slow-down", {{"SlowDown", true}}, {{Sfx::SlowDown, 1}}},
      {"a coin", {{"ExtraPoint", true}}, {{Sfx::ExtraPoint, 1}}},
      {"a rainbow star", {{"GodMode", true}}, {{Sfx::GodMode, 1}}},
      {"a honey wall", {{"HoneyWall", true}}, {{Sfx::WallBurst, 1}}},
      {"a gate threaded, its coin line gathered", {{"Gate", true}}, {{Sfx::Gate, 1}, {Sfx::ExtraPoint, 3}}},
      {"a ring through its middle", {{"BoostRing", true}}, {{Sfx::Boost, 1}}},
      {"a ring passed beside", {{"BoostRing", false}}, {}},
      {"a knock-back without a swarm", {{"KnockBack", true}}, {{Sfx::KnockBack, 1}}},
      {"a knock-back scattering two bees",
       {{"Follower", true}, {"Follower", true}, {"KnockBack", true}},
       {{Sfx::Follower, 2}, {Sfx::KnockBack, 1}, {Sfx::Scatter, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    float z = 15.0f;
    for (auto [prefab, inTheWay] : c.objects) {
      world->Instantiate(std::string("Prefabs/Track/") + prefab)
          .transform()
          .SetPosition(glm::vec3(inTheWay ? 0.0f : 3.5f, 0.0f, z));
      z += 4.0f;
    }
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
    const std::array<int, kSfxCount> before = Counts();
    RunUntil(now + (z + 5.0f) / 10.0f);  // 10 units a second, past the last object
    std::array<int, kSfxCount> heard = Counts(), expected{};
    for (std::size_t i = 0; i < heard.size(); ++i) heard[i] -= before[i];
    for (auto [s, n] : c.heard) expected[static_cast<std::size_t>(s)] = n;
    EXPECT_EQ(heard, expected) << "heard " << Describe(heard) << ", expected " << Describe(expected);
  }
}
