#pragma once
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
};
