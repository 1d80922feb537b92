/*
 * Drives ComboSystem one world tick at a time and checks the total, the time left and the state of
 * the countdown routine. AddCombo raises the total, may grant a bonus, and starts a countdown or
 * extends the running one; the first step runs inside that call and later ones on the ticks. A
 * countdown that runs out of time sets both total and time to 0, whereas one stopped by the event
 * or by disabling leaves them as they are.
 */
#include "game/scoring/combo_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

namespace {
constexpr float kStep = 0.02f;  // one physics step per frame

class ComboSystemTest : public testing::Test {
 protected:
  ComboSystem& MakeCombo() { return world.CreateObject("combo").AddComponent<ComboSystem>(); }
  engine::World world;
};
}  // namespace

TEST_F(ComboSystemTest, CountdownFromOneSecond_TakesElevenSteps) {
  ComboSystem& combo = MakeCombo();
  combo.comboTime = 1.0f;
  combo.AddCombo(1);  // the first step runs at once
  EXPECT_EQ(combo.comboTime, 1.0f - 0.1f);
  EXPECT_EQ(combo.TotalCombo(), 1);
  EXPECT_TRUE(combo.ComboCounterRoutine.IsRunning());

  // Ten subtractions of 0.1 in 32-bit arithmetic leave -7.45e-8, so the eleventh step
  // ends the combo: nine more physics steps subtract, the tenth resets.
  for (int step = 2; step <= 10; ++step) {
    world.Tick(kStep);
    EXPECT_EQ(combo.TotalCombo(), 1) << "step " << step;
  }
  // The time is already negative while the total still stands: a step tests the time before it
  // subtracts, so the end is noticed one tick later.
  EXPECT_LT(combo.comboTime, 0.0f);
  world.Tick(kStep);
  EXPECT_EQ(combo.TotalCombo(), 0);
  EXPECT_EQ(combo.comboTime, 0.0f);
  EXPECT_FALSE(combo.ComboCounterRoutine.IsRunning());
}

TEST_F(ComboSystemTest, FurtherCombos_ExtendTheRunningCountdown) {
  ComboSystem& combo = MakeCombo();
  combo.comboTime = 1.0f;
  combo.addingComboTime = 0.5f;
  combo.AddCombo(1);
  combo.AddCombo(2);
  EXPECT_EQ(combo.TotalCombo(), 3);
  // 1.0 less the 0.1 of the first step, plus 0.5 from the second call, gives 1.4. Had that call
  // started its own countdown, another 0.1 would be missing.
  EXPECT_FLOAT_EQ(combo.comboTime, 1.4f);
  // Fourteen ticks use up 1.4 in steps of 0.1, and the reset follows on the fifteenth.
  for (int i = 0; i < 14; ++i) world.Tick(kStep);
  EXPECT_EQ(combo.TotalCombo(), 3);
  world.Tick(kStep);
  EXPECT_EQ(combo.TotalCombo(), 0);

  // A new combo after the end starts a new countdown.
  combo.comboTime = 0.25f;
  combo.AddCombo(1);
  EXPECT_TRUE(combo.ComboCounterRoutine.IsRunning());
  EXPECT_EQ(combo.TotalCombo(), 1);
}

TEST_F(ComboSystemTest, WithoutComboTime_TheCountdownEndsInItsFirstStep_AndTheTotalStays) {
  ComboSystem& combo = MakeCombo();
  combo.addingComboTime = 1.0f;
  combo.AddCombo(1);
  EXPECT_FALSE(combo.ComboCounterRoutine.IsRunning());
  // No reset to 0 here, unlike a countdown that ran out after having had time.
  EXPECT_EQ(combo.TotalCombo(), 1);
  combo.AddCombo(1);  // no time left to extend, and no countdown is restarted
  EXPECT_EQ(combo.comboTime, 0.0f);
  EXPECT_EQ(combo.TotalCombo(), 2);
}

TEST_F(ComboSystemTest, PerfectBonus) {
  // The rows are traced by hand: {3, 1} goes 3, bonus to 5, then 6, bonus to 8, with the time at
  // 10 + 3 + 3 = 16. With a count of 2, adding 2 gives 4; that is a multiple too, but the total is
  // not tested again after the bonus. For {-3} the bonus of 2 leads to -1.
  struct Case {
    const char* name;
    bool perfectCombo;
    int perfectCount;
    std::vector<int> adds;
    int total;
    float comboTime;  // starting at 10, each bonus adds perfectTime 3
  };
  const Case cases[] = {
      {"reaching 3 gives 5", true, 3, {1, 1, 1}, 5, 13},
      {"4 is no multiple of 3", true, 3, {4}, 4, 10},
      {"one bonus, then the next multiple", true, 3, {3, 1}, 6 + 2, 16},
      {"tested before the bonus of 2", true, 2, {2}, 4, 13},
      {"a count of 0 never grants it", true, 0, {1, 1, 1}, 3, 10},
      {"switched off", false, 3, {3}, 3, 10},
      {"a total back at 0 gets nothing", true, 3, {1, -1}, 0, 10},
      {"negative multiples count", true, 3, {-3}, -1, 13},
  };
  for (const Case& c : cases) {
    // Every row gets its own world, because a second ComboSystem in the same one would remove
    // itself.
    engine::World w;
    ComboSystem& combo = w.CreateObject("combo").AddComponent<ComboSystem>();
    combo.perfectCombo = c.perfectCombo;
    combo.perfectCount = c.perfectCount;
    combo.perfectTime = 3;
    combo.comboTime = 10.1f;  // the countdown's first step takes 0.1
    for (int v : c.adds) combo.AddCombo(v);
    EXPECT_EQ(combo.TotalCombo(), c.total) << c.name;
    EXPECT_FLOAT_EQ(combo.comboTime, c.comboTime) << c.name;
  }
}

TEST_F(ComboSystemTest, OverrideStopCombo_StopsTheCountdown_WithOneHandlerHoweverOftenEnabled) {
  ComboSystem& combo = MakeCombo();
  // Repeated switching would pile up handlers if disabling did not unsubscribe.
  for (int i = 0; i < 4; ++i) {
    combo.SetEnabled(false);
    EXPECT_EQ(combo.OverrideStopCombo.SubscriberCount(), 0u);
    combo.SetEnabled(true);
  }
  EXPECT_EQ(combo.OverrideStopCombo.SubscriberCount(), 1u);

  combo.comboTime = 1.0f;
  combo.AddCombo(1);
  combo.OverrideStopCombo.Invoke();
  EXPECT_FALSE(combo.ComboCounterRoutine.IsRunning());
  // Twenty ticks are about twice what the remaining 0.9 needs, so a countdown still running would
  // have cleared the total by then.
  for (int i = 0; i < 20; ++i) world.Tick(kStep);
  EXPECT_FLOAT_EQ(combo.comboTime, 0.9f);  // frozen where it stopped
  EXPECT_EQ(combo.TotalCombo(), 1);
}

TEST_F(ComboSystemTest, DisablingTheComponent_EndsTheCountdown) {
  ComboSystem& combo = MakeCombo();
  combo.comboTime = 1.0f;
  combo.AddCombo(1);
  combo.SetEnabled(false);
  EXPECT_FALSE(combo.ComboCounterRoutine.IsRunning());
  combo.OverrideStopCombo.Invoke();  // no handler while disabled: harmless
  world.Tick(kStep);
  EXPECT_FLOAT_EQ(combo.comboTime, 0.9f);
}

TEST_F(ComboSystemTest, ASecondComboSystem_RemovesItsOwnObject) {
  ComboSystem& first = MakeCombo();
  MakeCombo();
  // The surplus object is gone only after a tick, so the count is read afterwards.
  world.Tick(kStep);
  EXPECT_EQ(world.objectCount(), 1u);
  EXPECT_EQ(ComboSystem::instance, &first);
}
