#pragma once
#include "engine/core/registry.h"
#include "engine/ui/selectable.h"
#include "engine/core/event.h"

namespace engine::ui {

// A horizontal slider from MinValue (left) to MaxValue (right). Pressing or dragging sets
// the value under the pointer.
class Slider : public Selectable {
 public:
  float MinValue = 0.0f;
  float MaxValue = 1.0f;
  bool WholeNumbers = false;

  float value() const { return value_; }
  // Clamps (and rounds, with WholeNumbers); listeners hear of a change only.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // Where the handle stands, 0..1.
  float normalizedValue() const;
  Event<float>& onValueChanged() { return onValueChanged_; }

  void OnPointerDown(const PointerEvent& e) override { SetValue(MinValue + (MaxValue - MinValue) * e.normalized.x); }
  void OnPointerDrag(const PointerEvent& e) override { OnPointerDown(e); }

  static void Fields(FieldList<Slider>& f) {
    f.Add("Interactable", &Slider::Interactable)
        .Add("MinValue", &Slider::MinValue)
        .Add("MaxValue", &Slider::MaxValue)
        .Add("WholeNumbers", &Slider::WholeNumbers)
        .AddSetter<float>("Value", [](Slider& s, float v) { s.SetValueWithoutNotify(v); });
  }

 private:
  float Constrain(float v) const;
  float value_ = 0.0f;
  Event<float> onValueChanged_;
};

}  // namespace engine::ui
