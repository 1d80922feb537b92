#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/audio/sound_manager.h"
#include "game/player/player_movement_control.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/level_score.h"
#include "game/scoring/score_system.h"
#include "game/track/i_gate.h"
#include "game/track/i_knocback.h"
#include "tests/game/player/scored_run.h"
#include "tests/game/track/track_fixture.h"

namespace fs = std::filesystem;

namespace {
// The shipped player flying a straight track along +Z at its start speed (10 units a
// second) on the centre line, with the scene's score and the game's sounds (counted on the
// silent device), and the shipped gate placed across the track.
struct GateRun : TrackFixture {
  fs::path data;
  engine::SceneObject* player = nullptr;
  SoundManager* sound = nullptr;
  LevelScore* level = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    data = fs::temp_directory_path() / ("beeline_gate_" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::PlayerPrefs::Reload();
    sound = &world->CreateObject("Sound").AddComponent<SoundManager>();
    level = &AddLevelScoring(*world, &world->CreateObject("Scoring"));
    player = &AddPlayerOnStraightTrack(*world, 200.0f);
  }
  void TearDown() override {
    ForgetLevelScoring();
    TrackFixture::TearDown();
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  IGate& PlaceGate(float z, float x) {
    engine::SceneObject& o = world->Instantiate("Prefabs/Track/Gate");
    o.transform().SetPosition(glm::vec3(x, 0.0f, z));
    return *o.GetComponent<IGate>();
  }
  void Go() {
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
  }
  void FlyFor(float seconds) { RunUntil(now + seconds); }
  int Heard(Sfx s) const { return sound->timesPlayed(s); }
};
}  // namespace

// Through the middle of the gap: the three coins of its line count as coins, the thread
// scores the bonus with its own sound, and flying the same gate again scores no second one.
TEST_F(GateRun, ThreadingIt_ScoresTheBonusOnce_WithItsOwnSound_AndItsCoinsCountAsCoins) {
  IGate& gate = PlaceGate(30.0f, 0.0f);
  Go();
  ASSERT_EQ(gate.posts().size(), 2u) << "two knock-backs stand either side of the gap";
  EXPECT_EQ(level->pickupsTotal(), 3) << "the coin line counts among the level's pickups";
  FlyFor(2.6f);  // the bee is 26 units along, just short of the gate
  EXPECT_FALSE(gate.threaded());
  FlyFor(1.0f);
  EXPECT_TRUE(gate.threaded());
  EXPECT_EQ(level->coinsGathered(), 3);
  EXPECT_EQ(level->pickupsGathered(), 3) << "the bonus is no pickup";
  EXPECT_EQ(level->knockBacks(), 0);
  EXPECT_EQ(level->Score(), 3 + gate.Bonus);
  EXPECT_EQ(Heard(Sfx::Gate), 1);
  EXPECT_EQ(Heard(Sfx::KnockBack), 0);

  player->GetComponent<engine::SplineFollower>()->SetPercent(0.0);
  FlyFor(4.5f);
  EXPECT_EQ(level->Score(), 3 + gate.Bonus) << "a gate is threaded once";
  EXPECT_EQ(Heard(Sfx::Gate), 1);
}

// Touching a post is the knock-back's own: thrown back, the combo gone, no bonus, whether
// the bee came through the gap's edge (in the gate's trigger as it touched) or met the
// post head on; passing beside the gate does nothing at all.
TEST_F(GateRun, APostTouched_IsAnOrdinaryKnockBackAndNoBonus_BesideTheGateNothing) {
  struct Case {
    const char* what;
    float x;  // the gate's place across the track; the bee flies the centre line
    bool knocked;
  };
  // Grazing 1.4 units beside a post the bee is in the gate's trigger before it touches.
  for (const Case& c : {Case{"grazing a post from inside the gap", 0.85f, true}, Case{"near the gap's edge", 1.35f, true},
                        Case{"into a post head on", 2.25f, true}, Case{"beside the gate", 4.7f, false}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    IGate& gate = PlaceGate(30.0f, c.x);
    Go();
    FlyFor(8.0f);
    EXPECT_FALSE(gate.threaded());
    EXPECT_EQ(Heard(Sfx::Gate), 0);
    EXPECT_EQ(level->knockBacks(), c.knocked ? 1 : 0);
    EXPECT_EQ(Heard(Sfx::KnockBack), c.knocked ? 1 : 0);
    EXPECT_EQ(level->Score(), level->coinsGathered()) << "the coins it met, and no bonus";
  }
}
