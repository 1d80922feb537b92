/*
 * Keeps the slider's value within its limits and tells listeners when it changes.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

BEELINE_COMPONENT(engine::ui::Slider, "UISlider");

namespace engine::ui {

float Slider::Constrain(float v) const {
  // NaN would pass through the clamp and never equal value_, notifying every time.
  if (!std::isfinite(v)) v = MinValue;
  // MinValue may be the larger one, but std::clamp needs its bounds in order.
  float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
  v = std::clamp(v, lo, hi);
  return WholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  float next = Constrain(v);
  // Compared after constraining, so dragging on past an end stays silent.
  if (next == value_) return;
  value_ = next;
  onValueChanged_.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

float Slider::normalizedValue() const {
  return MaxValue == MinValue ? 0.0f : (value_ - MinValue) / (MaxValue - MinValue);
}

}  // namespace engine::ui
