#pragma once
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/level_results.h"
#include "game/scoring/score_system.h"

namespace engine {
template <class T>
class FieldList;
}

// The score of the level being played. Track objects award their points through it into
// the scene's ScoreSystem (which forwards each award as a combo step); it feeds those
// steps to the ComboSystem, adds the running combo's bonus to each award, and keeps what
// the results need. A level load starts everything again from zero. At a level's
// successful end the game's flow, which knows the level, calls FinishAs: that fixes the
// results and keeps the best score of that level in the stored preferences.
class LevelScore : public engine::Component {
 public:
  // A gate threaded scores like a wall: a bonus, not a pickup gathered.
  enum class Source { Follower, Coin, Wall, Gate };

  static inline engine::Ref<LevelScore> instance;

  // Authored with the scene.
  engine::Ref<ScoreSystem> scoreSystem;
  engine::Ref<ComboSystem> comboSystem;
  // Combo time a fresh combo starts with (the combo spends 0.1 of it each physics step).
  float comboWindow = 5.0f;
  // Each award gains one point for every this many steps of the running combo.
  std::int32_t comboBonusStep = 5;

  // Scores through the instance; nothing happens without one. Returns the points added.
  static std::int32_t Award(std::int32_t points, Source source);
  // A pickup (follower or coin) that can be gathered in this level, counted for the stars.
  static void CountPickup();
  // A knock-back taken in this level (for the level's analytics result).
  static void CountKnockBack();
  // Where the bee stopped on the bonus stretch: the score so far is multiplied by
  // `multiplier` (once a level; a later call changes nothing).
  static void MultiplyForBonus(int multiplier);
  // Ends the running combo at once (a knock-back does): the total drops to 0.
  static void EndCombo();

  std::int32_t Add(std::int32_t points, Source source);
  std::int32_t Score() const { return scoreSystem ? scoreSystem->Score() : 0; }
  std::int32_t Combo() const { return comboSystem ? comboSystem->TotalCombo() : 0; }
  int followersGathered() const { return followers_; }
  int coinsGathered() const { return coins_; }
  int pickupsGathered() const { return gathered_; }
  int pickupsTotal() const { return total_; }
  int knockBacks() const { return knockBacks_; }
  int bonusMultiplier() const { return multiplier_; }
  std::int32_t scoreBeforeBonus() const { return multiplied_ ? baseScore_ : Score(); }

  void ResetLevel();
  // Fixes the results of the level of the given name, just played (once per level), and
  // stores its best; a later call returns the same results until the next level loads.
  const LevelResults& FinishAs(const std::string& level);
  const LevelResults& results() const { return results_; }

  static int StarsFor(int gathered, int total);
  static std::string BestKey(const std::string& level) { return "BestScore." + level; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Fields(engine::FieldList<LevelScore>& f);

 private:
  void OnComboStep(std::int32_t value);
  void StopCombo();

  int followers_ = 0;
  int coins_ = 0;
  int gathered_ = 0;
  int total_ = 0;
  int knockBacks_ = 0;
  bool finished_ = false;
  bool multiplied_ = false;
  int multiplier_ = 1;
  std::int32_t baseScore_ = 0;
  bool subscribed_ = false;
  LevelResults results_;
};
