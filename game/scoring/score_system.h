#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/scoring/combo_system.h"
#include "game/util/action.h"

namespace engine {
template <class T>
class FieldList;
}

// Keeps the running score. Raising `ScoreAdd` with a value adds it; with `combo` set,
// each score also forwards one combo step to the combo component's `ComboAdd`.
class ScoreSystem : public engine::Component {
 public:
  static inline engine::Ref<ScoreSystem> instance;

  // Authored with the scene.
  bool combo = false;
  engine::Ref<ComboSystem> comboSystem;

  Base::Action<std::int32_t> ScoreAdd;
  // Raised with the new score whenever it changes.
  Base::Action<std::int32_t> Changed;

  // Nothing adds to the total score; it stays 0.
  std::int32_t TotalScore() const { return totalScore_; }
  std::int32_t Score() const { return score_; }
  void SetScore(std::int32_t value);

  void AddScore(std::int32_t value);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Fields(engine::FieldList<ScoreSystem>& f);

 private:
  std::int32_t totalScore_ = 0;
  std::int32_t score_ = 0;
  bool warnedMissingComboSystem_ = false;
};
