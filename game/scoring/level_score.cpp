/*
 * Ties the score, the combo and the pickup counts of one level together. Add puts the combo bonus
 * on an award and raises ScoreAdd; ScoreSystem can answer with ComboAdd, which comes back here as
 * OnComboStep and moves the ComboSystem on. MultiplyForBonus and then FinishAs close the level,
 * each taking effect once until ResetLevel, run by the level-loaded event, clears their flags. The
 * static calls go through the one instance and do nothing without it.
 */
#include "game/scoring/level_score.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/preferences.h"
#include "game/core/central_event_system.h"
#include "game/scoring/bonus_steps.h"
#include "game/save/wallet.h"

void LevelScore::Fields(engine::FieldList<LevelScore>& f) {
  f.Add("scoreSystem", &LevelScore::scoreSystem)
      .Add("comboSystem", &LevelScore::comboSystem)
      .Add("comboWindow", &LevelScore::comboWindow)
      .Add("comboBonusStep", &LevelScore::comboBonusStep);
}

void LevelScore::Awake() {
  // The first one to wake keeps the role; a later one asks for its own destruction, and Start
  // checks again so that it subscribes to nothing.
  if (instance) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void LevelScore::Start() {
  if (instance.get() != this) return;
  if (ComboSystem* combo = comboSystem.get()) {
    combo->ComboAdd.Add(Base::Action<std::int32_t>::Bind<&LevelScore::OnComboStep>(*this));
    subscribed_ = true;
  }
  using Events = Base::B_CES_CentralEventSystem;
  if (Events::OnAfterLevelLoaded) {
    Events::Get(Events::OnAfterLevelLoaded).AddFunction(Base::EventFunction::Bind<&LevelScore::ResetLevel>(*this), true);
  }
}

void LevelScore::OnDestroy() {
  if (subscribed_)
    if (ComboSystem* combo = comboSystem.get())
      combo->ComboAdd.Remove(Base::Action<std::int32_t>::Bind<&LevelScore::OnComboStep>(*this));
  using Events = Base::B_CES_CentralEventSystem;
  // Keyed on this object's address: a later LevelScore built there must be able to subscribe.
  if (Events::OnAfterLevelLoaded) {
    Events::OnAfterLevelLoaded->DeleteFunction(Base::EventFunction::Bind<&LevelScore::ResetLevel>(*this));
  }
}

std::int32_t LevelScore::Award(std::int32_t points, Source source) {
  LevelScore* self = instance.get();
  return self ? self->Add(points, source) : 0;
}

void LevelScore::CountPickup() {
  if (LevelScore* self = instance.get()) ++self->total_;
}

void LevelScore::CountKnockBack() {
  if (LevelScore* self = instance.get()) ++self->knockBacks_;
}

void LevelScore::MultiplyForBonus(int multiplier) {
  LevelScore* self = instance.get();
  if (!self || self->multiplied_ || self->finished_) return;
  self->multiplied_ = true;
  self->multiplier_ = std::max(multiplier, 1);
  // Read before SetScore changes it, since the results show this figure as the score before the
  // bonus.
  self->baseScore_ = self->Score();
  if (ScoreSystem* score = self->scoreSystem.get())
    score->SetScore(bonus_steps::Multiplied(self->baseScore_, self->multiplier_));
}

void LevelScore::EndCombo() {
  if (LevelScore* self = instance.get()) self->StopCombo();
}

void LevelScore::StopCombo() {
  ComboSystem* combo = comboSystem.get();
  if (!combo) return;
  // The countdown is stopped before the total drops: the next step from 0 starts a new one, and an
  // old one still running would drain the same comboTime alongside it.
  combo->OverrideStopCombo.Invoke();
  combo->comboTime = 0.0f;
  combo->SetTotalCombo(0);
}

std::int32_t LevelScore::Add(std::int32_t points, Source source) {
  // Counted ahead of the score check, so pickups reach the stars and the wallet even without a
  // ScoreSystem.
  if (source == Source::Follower) ++followers_;
  if (source == Source::Coin) ++coins_;
  if (source == Source::Follower || source == Source::Coin) ++gathered_;
  ScoreSystem* score = scoreSystem.get();
  if (!score) return 0;
  // Uses the combo as it stood before this award's own step: at 12 steps with comboBonusStep 5, 10
  // points become 12.
  const std::int32_t bonus = comboBonusStep > 0 ? std::max(Combo(), 0) / comboBonusStep : 0;
  const std::int32_t added = points + bonus;
  // Raised like any other feed of the score, so the combo step follows on its own.
  score->ScoreAdd.Invoke(added);
  return added;
}

void LevelScore::OnComboStep(std::int32_t value) {
  ComboSystem* combo = comboSystem.get();
  if (!combo) return;
  // A fresh combo needs time to run on, or it would end in its first step and never again.
  if (combo->TotalCombo() == 0) combo->comboTime = comboWindow;
  combo->AddCombo(value);
}

void LevelScore::ResetLevel() {
  if (ScoreSystem* score = scoreSystem.get()) score->SetScore(0);
  StopCombo();
  // Clears the pickup total too, so CountPickup has to run after this for a pickup to count toward
  // the stars.
  followers_ = gathered_ = total_ = knockBacks_ = coins_ = 0;
  finished_ = false;
  multiplied_ = false;
  multiplier_ = 1;
  baseScore_ = 0;
  results_ = {};
}

// Of 20 pickups, 18 give three stars, 12 give two and 11 give one; a level without pickups gives
// three.
int LevelScore::StarsFor(int gathered, int total) {
  if (total <= 0) return 3;
  const double share = static_cast<double>(gathered) / static_cast<double>(total);
  return share >= 0.9 ? 3 : share >= 0.6 ? 2 : 1;
}

const LevelResults& LevelScore::FinishAs(const std::string& level) {
  if (finished_) return results_;
  finished_ = true;
  LevelResults r;
  r.level = level;
  r.score = Score();
  r.baseScore = scoreBeforeBonus();
  r.multiplier = multiplier_;
  r.followers = followers_;
  r.pickupsGathered = gathered_;
  r.pickupsTotal = std::max(total_, gathered_);
  r.stars = StarsFor(r.pickupsGathered, r.pickupsTotal);
  r.best = r.score;
  if (!r.level.empty()) {
    const std::string key = BestKey(r.level);
    // HasKey tells a missing best from a stored 0, so a first finish with a score of 0 is still a
    // new best.
    const bool had = engine::PlayerPrefs::HasKey(key);
    const int stored = engine::PlayerPrefs::GetInt(key, 0);
    r.newBest = !had || r.score > stored;
    r.best = r.newBest ? r.score : stored;
    if (r.newBest) engine::PlayerPrefs::SetInt(key, r.score);
  }
  // The coins gathered go to the wallet only when the level is won; the registry's next
  // save (the one after the results are shown) keeps them.
  r.coins = coins_;
  // Read before Add so that it shows the balance without this level's coins; the finished_ check
  // above keeps them from being paid twice.
  r.walletBefore = Base::Wallet::Coins();
  r.wallet = Base::Wallet::Add(coins_);
  results_ = r;
  return results_;
}

BEELINE_COMPONENT(LevelScore, "LevelScore");
