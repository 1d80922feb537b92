#pragma once
#include <cstdint>

#include "engine/core/routine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/util/action.h"

namespace engine {
template <class T>
class FieldList;
}

// Counts a combo total that lives as long as a countdown of combo time. Each further
// combo step while the countdown runs extends it, and a total that reaches a whole
// multiple of `perfectCount` earns a bonus of 2 and `perfectTime` more seconds.
class ComboSystem : public engine::Component {
 public:
  static inline engine::Ref<ComboSystem> instance;

  // Tuning, authored with the scene.
  float addingComboTime = 0.0f;
  bool perfectCombo = false;
  std::int32_t perfectCount = 0;
  std::int32_t perfectTime = 0;

  // The score forwards combo steps through this; whoever wants them subscribes.
  Base::Action<std::int32_t> ComboAdd;
  engine::RoutineHandle ComboCounterRoutine;
  float comboTime = 0.0f;
  // Raising it stops the running countdown; the total is left as it is.
  Base::Action<> OverrideStopCombo;
  // Raised with the new total whenever it changes (a step, a perfect bonus, the end).
  Base::Action<std::int32_t> Changed;

  std::int32_t TotalCombo() const { return totalCombo_; }
  void SetTotalCombo(std::int32_t value) { Store(value); }

  void AddCombo(std::int32_t value);
  // Runs down the combo time by 0.1 each physics step; when it is used up the total
  // drops to 0.
  engine::Routine ComboCounter();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Fields(engine::FieldList<ComboSystem>& f);

 private:
  void StopComboCounter();
  void Store(std::int32_t total);

  std::int32_t totalCombo_ = 0;
};
