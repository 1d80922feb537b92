#pragma once
#include <glm/vec3.hpp>

#include "game/track/i_speed_boost.h"

// A hoop standing across the track that boosts as a boost does, but only when flown
// through its middle: the bee's centre inside InnerRadius of the hoop's centre (Height
// above where it stands), measured sideways and in height. Through its rim or beside it,
// nothing; once it boosted it vanishes and comes back as a boost does.
class IBoostRing : public ISpeedBoost {
 public:
  float InnerRadius = 1.15f;
  float Height = 1.45f;

  bool TouchCounts(const glm::vec3& where) const override;
  // The hoop's centre, where the bee must aim.
  glm::vec3 Centre() const;
  // The inner radius it is flown through with (0 for a broken number: never).
  float Opening() const;

  static void Fields(engine::FieldList<IBoostRing>& f) {
    BaseFields(f);
    f.Add("InnerRadius", &IBoostRing::InnerRadius);
    f.Add("Height", &IBoostRing::Height);
  }
};
