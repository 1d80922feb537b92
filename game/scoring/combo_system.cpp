/*
 * Keeps a combo total alive for as long as a coroutine has time left to spend. AddCombo starts
 * ComboCounter when the total is 0 and otherwise only lengthens comboTime; the coroutine clears
 * the total once the time is gone. Both write the total through Store, which tells the Changed
 * listeners. A fresh combo needs its time put in comboTime before AddCombo is called.
 */
#include "game/scoring/combo_system.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/util/single_instance.h"

namespace {
// Counters wrap around like the 32-bit integers they are instead of overflowing.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
}  // namespace

void ComboSystem::Awake() {
  Base::ClaimInstance(instance, *this);
}

void ComboSystem::OnEnable() { OverrideStopCombo.Add(Base::Action<>::Bind<&ComboSystem::StopComboCounter>(*this)); }

void ComboSystem::OnDisable() { OverrideStopCombo.Remove(Base::Action<>::Bind<&ComboSystem::StopComboCounter>(*this)); }

void ComboSystem::StopComboCounter() { StopRoutine(ComboCounterRoutine); }

// An unchanged total raises nothing; a changed one is stored first, so a listener asking
// TotalCombo already reads the new value.
void ComboSystem::Store(std::int32_t total) {
  if (total == totalCombo_) return;
  totalCombo_ = total;
  Changed.Invoke(total);
}

void ComboSystem::AddCombo(std::int32_t value) {
  if (totalCombo_ != 0) {
    if (comboTime > 0.0f) comboTime += addingComboTime;
  } else {
    // Its first step runs now and may already end the combo (no time left).
    ComboCounterRoutine = StartRoutine(ComboCounter());
  }
  std::int32_t total = WrappingAdd(totalCombo_, value);
  // 64-bit, so that the lowest total against -1 cannot trap.
  if (perfectCombo && total != 0 && perfectCount != 0 &&
      static_cast<std::int64_t>(total) % static_cast<std::int64_t>(perfectCount) == 0) {
    // With perfectCount 10, a step from 9 to 10 stores 12, and listeners hear that single change.
    total = WrappingAdd(total, 2);
    comboTime += static_cast<float>(perfectTime);
  }
  Store(total);
}

engine::Routine ComboSystem::ComboCounter() {
  while (comboTime > 0.0f) {
    comboTime -= 0.1f;
    co_await engine::FixedStep{};
  }
  // The last subtraction may land below zero, which would eat into time added later.
  comboTime = 0.0f;
  Store(0);
}

void ComboSystem::Fields(engine::FieldList<ComboSystem>& f) {
  f.Add("addingComboTime", &ComboSystem::addingComboTime)
      .Add("perfectCombo", &ComboSystem::perfectCombo)
      .Add("perfectCount", &ComboSystem::perfectCount)
      .Add("perfectTime", &ComboSystem::perfectTime)
      .Add("comboTime", &ComboSystem::comboTime);
}

BEELINE_COMPONENT(ComboSystem, "ComboSystem");
