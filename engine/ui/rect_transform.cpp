/*
 * Expresses a UI rectangle's position and corner offsets through the Transform's local position
 * and SizeDelta.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/transform.h"

BEELINE_COMPONENT(engine::ui::RectTransform, "RectTransform");

namespace engine::ui {

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(transform().localPosition()); }

void RectTransform::SetAnchoredPosition(const glm::vec2& p) {
  glm::vec3 local = transform().localPosition();
  transform().SetLocalPosition({p.x, p.y, local.z});
}

// Leaves the anchored position alone, so an offset set earlier still shifts the rectangle.
void RectTransform::Stretch() {
  AnchorMin = {0, 0};
  AnchorMax = {1, 1};
  SizeDelta = {0, 0};
}

void RectTransform::SetOffsets(const glm::vec2& offMin, const glm::vec2& offMax) {
  // size = box + SizeDelta and the corners follow from the pivot; solve both.
  SizeDelta = offMax - offMin;
  // With pivot 0.5, offsets 10 and -20 give SizeDelta -30 and position -5; offsetMin() then
  // returns -5 + 15 = 10.
  SetAnchoredPosition(offMin * (glm::vec2(1) - Pivot) + offMax * Pivot);
}

}  // namespace engine::ui
