#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
}

// A shadow disc that lies flat under its parent however the parent rolls or pitches: it
// stays `drop` units straight below the parent and turns only with the parent's heading.
class FlatShadow : public engine::Component {
 public:
  float drop = 0.78f;  // in the parent's own units

  void LateUpdate() override;

  static void Fields(engine::FieldList<FlatShadow>& f);

 private:
  // What the placement was last worked out from: a bee that only moves (a pickup bobbing
  // on the track) leaves its shadow's local placement as it is.
  glm::quat placedTurn_{0.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 placedSize_{0.0f};
  float placedDrop_ = 0.0f;
};
