#include "game/ui/coin_counter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"

BEELINE_COMPONENT(CoinCounter, "CoinCounter");

void CoinCounter::Count(std::int32_t from, std::int32_t to) {
  from_ = from;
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
  const double span = static_cast<double>(to_) - static_cast<double>(from_);
  Show(share >= 1.0f ? to_ : from_ + static_cast<std::int32_t>(std::floor(span * eased)));
}

void CoinCounter::Show(std::int32_t value) {
  shown_ = value;
  if (auto* text = GetComponent<engine::ui::Text>()) text->SetText(std::to_string(value));
}
