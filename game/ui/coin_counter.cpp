/*
 * Runs the coin number up over a set time. On finds or builds the counter, Count sets the range
 * and shows its start, and Update moves the number until it equals the target, then idles.
 */
#include "game/ui/coin_counter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/ui/text.h"

BEELINE_COMPONENT(CoinCounter, "CoinCounter");

CoinCounter* CoinCounter::On(engine::SceneObject& panel) {
  if (auto* counter = panel.GetComponentInChildren<CoinCounter>(true)) return counter;
  // Shared by all panels, so a failure is logged once per run, though each later call still tries
  // to build the row.
  static bool said = false;
  try {
    engine::SceneObject& row = panel.world().Instantiate(kRow, &panel.transform());
    if (auto* counter = row.GetComponentInChildren<CoinCounter>(true)) return counter;
    if (!said) engine::Log::Error(std::string(kRow) + " has no CoinCounter; the results show no wallet");
  } catch (const std::exception& e) {
    if (!said) engine::Log::Error(std::string("The results show no wallet: ") + e.what());
  }
  said = true;
  return nullptr;
}

void CoinCounter::Count(std::int32_t from, std::int32_t to) {
  from_ = from;
  // Never counts down: Count(50, 30) shows 50 and stays there.
  to_ = std::max(from, to);
  elapsed_ = 0.0f;
  Show(from_);
}

void CoinCounter::Update() {
  if (shown_ == to_) return;
  elapsed_ += engine::Time::deltaTime;
  const float share = seconds > 0.0f ? std::clamp(elapsed_ / seconds, 0.0f, 1.0f) : 1.0f;
  // Eases out: quick at first, slowing as it nears the wallet.
  const float eased = 1.0f - (1.0f - share) * (1.0f - share);
  // Taken in double because the difference of two int32 values can overflow. From 100 to 150 at
  // half time, eased is 0.75 and 37.5 floors to 37, showing 137.
  const double span = static_cast<double>(to_) - static_cast<double>(from_);
  Show(share >= 1.0f ? to_ : from_ + static_cast<std::int32_t>(std::floor(span * eased)));
}

void CoinCounter::Show(std::int32_t value) {
  shown_ = value;
  if (auto* text = GetComponent<engine::ui::Text>()) text->SetText(std::to_string(value));
}
