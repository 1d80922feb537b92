#pragma once
#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
}

// The steps of the bonus stretch made visible: on the bonus spline of its object, at each
// step's share of the spline, a band across the slab and the step's multiplier ("x2")
// painted on the slab just beyond it, reading up the stretch. Built at Start as children.
//
// Authored: {"type": "BonusMarkers", "width": 22, "textHeight": 3}
class BonusMarkers : public engine::Component {
 public:
  float width = 22.0f;      // across the slab
  float textHeight = 3.0f;  // of the multiplier, painted beyond the band

  void Start() override;

  static void Fields(engine::FieldList<BonusMarkers>& f);
};
