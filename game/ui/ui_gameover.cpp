/*
 * Fills the game-over menu: one call picks the success or failure part, another turns a level's
 * results into texts and starts the coin count. The two are independent, and parts the menu lacks
 * are skipped.
 */
#include "game/ui/ui_gameover.h"

#include <algorithm>
#include <string>

#include "game/scoring/level_results.h"
#include "game/ui/coin_counter.h"
#include "game/ui/components_subframe.h"
#include "game/ui/text_subframe.h"

BEELINE_COMPONENT(UI_Gameover, "UI_Gameover");

void UI_Gameover::EnableOverUI(bool Success) {
  if (SuccessUI) SuccessUI->SetActive(Success);
  if (FailUI) FailUI->SetActive(!Success);
}

std::string UI_Gameover::StarsText(int stars) {
  // Clamping keeps the row at three stars: 5 shows as three full ones, -1 as three empty.
  stars = std::clamp(stars, 0, 3);
  std::string out;
  for (int i = 0; i < 3; ++i) out += i < stars ? "\u2605" : "\u2606";
  return out;
}

std::string UI_Gameover::BonusText(const LevelResults& results) {
  // ShowResults writes the empty string too, which clears a bonus line left from an earlier level.
  if (results.multiplier <= 1) return {};
  return std::to_string(results.baseScore) + " x" + std::to_string(results.multiplier) + " BONUS";
}

// A score of 0 is never announced as a new best, even with newBest set.
void UI_Gameover::ShowResults(const LevelResults& results) {
  using GO = Enum_Menu_GameOverComponent;
  auto set = [this](GO e, const std::string& text) {
    if (UI_CTMProGUISubframe* t = Quietly(TMProDictionary, engine::EnumName(e))) t->ChangeText(text);
  };
  set(GO::ResultStars, StarsText(results.stars));
  set(GO::ResultScore, std::to_string(results.score));
  set(GO::ResultBonus, BonusText(results));
  set(GO::ResultFollowers, std::to_string(results.followers));
  set(GO::ResultBest, (results.newBest && results.score > 0 ? "NEW BEST " : "BEST ") + std::to_string(results.best));
  if (SuccessUI)
    if (CoinCounter* coins = CoinCounter::On(*SuccessUI)) coins->Count(results.walletBefore, results.wallet);
}
