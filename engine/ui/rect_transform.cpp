/*
 * Turns anchored positions and corner offsets into Transform and SizeDelta values, and builds
 * child rectangles from them.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

BEELINE_COMPONENT(engine::ui::RectTransform, "RectTransform");

namespace engine::ui {

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(transform().localPosition()); }

void RectTransform::SetAnchoredPosition(const glm::vec2& p) {
  glm::vec3 local = transform().localPosition();
  // Local z is carried over, as the layout uses only x and y.
  transform().SetLocalPosition({p.x, p.y, local.z});
}

// Leaves the anchored position alone, so an earlier shift remains.
void RectTransform::Stretch() {
  AnchorMin = {0, 0};
  AnchorMax = {1, 1};
  SizeDelta = {0, 0};
}

void RectTransform::SetOffsets(const glm::vec2& offMin, const glm::vec2& offMax) {
  // size = box + SizeDelta and the corners follow from the pivot; solve both.
  SizeDelta = offMax - offMin;
  // With pivot 0.5, offsets 10 and -30 give SizeDelta -40 and position -10; offsetMin() then
  // returns -10 + 20 = 10.
  SetAnchoredPosition(offMin * (glm::vec2(1) - Pivot) + offMax * Pivot);
}

SceneObject& CreateRectChild(SceneObject& parent, const char* name, glm::vec2 size, glm::vec2 at, glm::vec2 anchor) {
  SceneObject& o = parent.world().CreateObject(name, &parent.transform());
  auto& r = o.AddComponent<RectTransform>();
  // Equal anchors make the anchor box empty, so SizeDelta alone is the size.
  r.AnchorMin = r.AnchorMax = anchor;
  r.Pivot = {0.5f, 0.5f};
  r.SizeDelta = size;
  r.SetAnchoredPosition(at);
  return o;
}

}  // namespace engine::ui
