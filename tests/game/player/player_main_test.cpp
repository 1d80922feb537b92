/*
 * Builds a player from small probe modules in a real world and checks how PlayerMain sets them up,
 * starts, drives and stops them. The probes write their calls to one shared list, which shows both
 * what was called and in what order. Tests tick at least one frame before raising the start event,
 * because set-up and the start subscription are in place only after that frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/player/modular_base.h"
#include "game/player/player_main.h"
#include "player_test_support.h"

namespace {
// Shared by the whole file because modules are created by type and get no reference to the
// fixture.
std::vector<std::string> g_calls;

// Records every lifecycle call under its name.
template <int N>
struct Recorder : ModularBase {
  // N makes each instantiation a type of its own, so GetComponent can pick out one recorder among
  // several; Recorder<2> reports as "m2".
  std::string Name() const { return "m" + std::to_string(N); }
  void Setup(PlayerMain& p) override {
    // The base version runs first, so recording adds to the normal set-up and does not replace it.
    ModularBase::Setup(p);
    g_calls.push_back(Name() + ".Setup");
  }
  void Go() override {
    ModularBase::Go();
    g_calls.push_back(Name() + ".Go");
  }
  void UnUpdate() override { g_calls.push_back(Name() + ".UnUpdate"); }
  void UnFixedUpdate() override { g_calls.push_back(Name() + ".UnFixedUpdate"); }
};

// Subscribes to the end action during set-up and notes whether the player was still
// playing when the action reached it.
struct EndWatcher : ModularBase {
  bool sawPlaying = false;
  int calls = 0;
  void Setup(PlayerMain& p) override {
    ModularBase::Setup(p);
    // The end test depends on a handler added here being called ahead of DeactivatePlayer.
    p.OnEndReachedAction.Add(ModuleAction::Bind<&EndWatcher::OnEnd>(*this));
  }
  void OnEnd() {
    ++calls;
    // Must be read inside the handler: once Invoke has returned, CanPlay is false whatever the
    // order was.
    sawPlaying = Parent->CanPlay;
  }
};

struct PlayerMainTest : PlayerWorld {
  void SetUp() override {
    PlayerWorld::SetUp();
    // The list outlives a fixture, so calls of the previous test would otherwise be counted here.
    g_calls.clear();
  }
  // Filters by ending and keeps the call order. ".UnUpdate" selects that call of all modules,
  // "m1.UnUpdate" that of one module; the leading dot and full name keep UnFixedUpdate out.
  static std::vector<std::string> Only(const std::string& suffix) {
    std::vector<std::string> out;
    for (auto& c : g_calls)
      if (c.ends_with(suffix)) out.push_back(c);
    return out;
  }
};
}  // namespace

TEST_F(PlayerMainTest, ModulesAreSetUpStartedAndDrivenInComponentOrder_OnlyAfterTheStartButton) {
  // The numbers are out of sequence on purpose: a result sorted by type or name would give m1
  // first and fail.
  auto& p = Player<Recorder<2>, Recorder<1>, Recorder<3>>();
  auto* main = p.GetComponent<PlayerMain>();
  Frames(3);
  EXPECT_EQ(Only(".Setup"), (std::vector<std::string>{"m2.Setup", "m1.Setup", "m3.Setup"}));
  EXPECT_TRUE(Only(".UnUpdate").empty()) << "no module runs before the start button";
  EXPECT_TRUE(Only(".UnFixedUpdate").empty());
  // The silence before the start is not for want of subscribers; three are already attached.
  EXPECT_EQ(main->UpdateAction.SubscriberCount(), 3u);
  EXPECT_FALSE(main->CanPlay);

  PressStart();
  EXPECT_EQ(Only(".Go"), (std::vector<std::string>{"m2.Go", "m1.Go", "m3.Go"}));
  EXPECT_TRUE(main->CanPlay);
  g_calls.clear();
  Frames(1);
  EXPECT_EQ(Only(".UnUpdate"), (std::vector<std::string>{"m2.UnUpdate", "m1.UnUpdate", "m3.UnUpdate"}));
  // One 1/60 s frame holds no whole 0.02 s physics step; three frames hold two.
  g_calls.clear();
  Frames(3);
  EXPECT_EQ(Only(".UnFixedUpdate").size(), 3u * 2u);
}

TEST_F(PlayerMainTest, APlayerWithoutModules_StartsAndRunsWithEmptyActions) {
  auto& p = Player<>();
  auto* main = p.GetComponent<PlayerMain>();
  Frames(2);
  PressStart();
  Frames(5);
  EXPECT_TRUE(main->Mods.empty());
  EXPECT_TRUE(main->CanPlay);
  EXPECT_FALSE(main->UpdateAction.HasSubscribers());
  EXPECT_FALSE(main->FixedUpdateAction.HasSubscribers());
  // Only DeactivatePlayer waits for the end of the track.
  EXPECT_EQ(main->OnEndReachedAction.SubscriberCount(), 1u);
}

TEST_F(PlayerMainTest, FlushRemovesExactlyThatModulesSubscriptions) {
  auto& p = Player<Recorder<1>, Recorder<2>>();
  Frames(1);
  PressStart();
  // The second recorder stays untouched as the control: it must go on receiving one UnUpdate per
  // frame.
  p.GetComponent<Recorder<1>>()->Flush();
  EXPECT_FALSE(p.GetComponent<Recorder<1>>()->CanAct);
  EXPECT_TRUE(p.GetComponent<Recorder<2>>()->CanAct);
  g_calls.clear();
  Frames(3);
  EXPECT_TRUE(Only("m1.UnUpdate").empty());
  EXPECT_TRUE(Only("m1.UnFixedUpdate").empty());
  EXPECT_EQ(Only("m2.UnUpdate").size(), 3u);
  EXPECT_FALSE(Only("m2.UnFixedUpdate").empty());
}

TEST_F(PlayerMainTest, ASecondStartPress_StartsEveryModuleAgain) {
  Player<Recorder<1>, Recorder<2>>();
  Frames(1);
  PressStart();
  PressStart();
  // Whole rounds in component order, one per press, and not two calls in a row for the same
  // module.
  EXPECT_EQ(Only(".Go"), (std::vector<std::string>{"m1.Go", "m2.Go", "m1.Go", "m2.Go"}));
}

TEST_F(PlayerMainTest, TheEndAction_ReachesModulesFirst_ThenHidesTheModelAndStopsDrivingTheModules) {
  auto& p = Player<EndWatcher, Recorder<1>>();
  auto* main = p.GetComponent<PlayerMain>();
  Frames(1);
  PressStart();
  Frames(1);
  // Raised by hand, so the player need not fly to the end of the track.
  main->OnEndReachedAction.Invoke();
  auto* watcher = p.GetComponent<EndWatcher>();
  EXPECT_EQ(watcher->calls, 1);
  EXPECT_TRUE(watcher->sawPlaying) << "the modules' end handlers run before DeactivatePlayer";
  EXPECT_FALSE(main->CanPlay);
  // Child 0 is the "Model" object that Player() creates under the root.
  EXPECT_FALSE(p.transform().GetChild(0)->gameObject().activeSelf());
  g_calls.clear();
  Frames(5);
  EXPECT_TRUE(Only(".UnUpdate").empty());
  EXPECT_TRUE(Only(".UnFixedUpdate").empty());
}

TEST_F(PlayerMainTest, TheStartSubscriptionIsDroppedWithTheLevel) {
  auto& p = Player<Recorder<1>>();
  // Needed so that the start subscription exists before the level event is raised; without it
  // there would be nothing to drop.
  Frames(1);
  using C = Base::B_CES_CentralEventSystem;
  C::Raise(C::OnLevelDisable);
  PressStart();
  EXPECT_FALSE(p.GetComponent<PlayerMain>()->CanPlay);
}

TEST_F(PlayerMainTest, ADestroyedPlayer_LeavesNoStartSubscriptionBehind) {
  using C = Base::B_CES_CentralEventSystem;
  auto& first = Player<Recorder<1>>();
  Frames(1);
  EXPECT_EQ(C::BTN_OnStartPressed->SubscribedFunctions().size(), 1u);
  // The start event is static and outlives the player, so an entry left in it would refer to a
  // destroyed object at the next press. The frame that follows lets the destruction take effect.
  world->Destroy(first);
  Frames(1);
  EXPECT_TRUE(C::BTN_OnStartPressed->SubscribedFunctions().empty());
  auto& second = Player<Recorder<2>>();
  Frames(1);
  PressStart();
  EXPECT_TRUE(second.GetComponent<PlayerMain>()->CanPlay);
}
