#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine::ui {

// The rectangle of a UI object inside its parent's rectangle, in reference pixels with
// +Y up. Anchors are fractions of the parent's rectangle; the object's own size is the
// anchor box plus SizeDelta. The object's Transform local position is its anchored
// position: the offset of its pivot from the anchor point (the pivot-weighted point of
// the anchor box), so local-move tweens move UI objects directly. Local scale scales the
// rectangle about its pivot; rotations play no part in UI layout.
class RectTransform : public Component {
 public:
  glm::vec2 AnchorMin{0.5f, 0.5f};
  glm::vec2 AnchorMax{0.5f, 0.5f};
  glm::vec2 Pivot{0.5f, 0.5f};
  glm::vec2 SizeDelta{100.0f, 100.0f};

  glm::vec2 anchoredPosition() const;
  void SetAnchoredPosition(const glm::vec2& p);

  // Fills the parent: anchors at its corners, no size delta.
  void Stretch();
  // The corners relative to the anchor box's corners (bottom-left, top-right).
  glm::vec2 offsetMin() const { return anchoredPosition() - SizeDelta * Pivot; }
  glm::vec2 offsetMax() const { return anchoredPosition() + SizeDelta * (glm::vec2(1) - Pivot); }
  void SetOffsets(const glm::vec2& offsetMin, const glm::vec2& offsetMax);

  static void Fields(FieldList<RectTransform>& f) {
    f.Add("AnchorMin", &RectTransform::AnchorMin)
        .Add("AnchorMax", &RectTransform::AnchorMax)
        .Add("Pivot", &RectTransform::Pivot)
        .Add("SizeDelta", &RectTransform::SizeDelta);
  }
};

// A new child of parent laid out by a RectTransform: size, and its middle at `at` from the
// anchor point (both anchors at `anchor`, the pivot in the middle). How panels built in
// code place their parts.
SceneObject& CreateRectChild(SceneObject& parent, const char* name, glm::vec2 size, glm::vec2 at,
                             glm::vec2 anchor = {0.5f, 0.5f});

}  // namespace engine::ui
