#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {
class SceneObject;
}

// The results panel's coin count: it shows the wallet as it was before the level and
// counts up to the wallet after it, one step a frame, over about `seconds`. The text is
// the UIText on its own object.
//
// Authored in the row of assets/UI/CoinsRow.json (the coin icon and the number), which the
// results panel builds the first time it shows a level's results:
//   {"type": "CoinCounter", "seconds": 1.2}
class CoinCounter : public engine::Component {
 public:
  static constexpr const char* kRow = "UI/CoinsRow";
  // The counter below `panel`, the row built there first when there is none (nothing,
  // said once, when the row cannot be built).
  static CoinCounter* On(engine::SceneObject& panel);

  float seconds = 1.2f;

  static void Fields(engine::FieldList<CoinCounter>& f) { f.Add("seconds", &CoinCounter::seconds); }

  // Starts the count from `from` to `to` (shown at once when they are equal).
  void Count(std::int32_t from, std::int32_t to);
  void Update() override;
  std::int32_t shown() const { return shown_; }

 private:
  void Show(std::int32_t value);

  std::int32_t from_ = 0;
  std::int32_t to_ = 0;
  std::int32_t shown_ = 0;
  float elapsed_ = 0.0f;
};
