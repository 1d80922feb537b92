#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/render/draw_placement.h"

namespace engine {
template <class T>
class FieldList;
class MeshRenderer;
}

// A shadow disc that lies flat under its parent however the parent rolls or pitches: it
// stays `drop` units straight below the parent and turns only with the parent's heading.
// Only the picture needs it, so it is the drawn placement of the object's MeshRenderer,
// worked out while a frame is planned for a shadow in view; the object's transform keeps
// its authored placement.
class FlatShadow : public engine::Component, public engine::DrawPlacement {
 public:
  float drop = 0.78f;  // in the parent's own units

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  const glm::mat4& DrawnLocal(const engine::Transform& t) const override;
  float Reach(const engine::Transform& t) const override;

  static void Fields(engine::FieldList<FlatShadow>& f);

 private:
  engine::MeshRenderer* Renderer() const;

  // What the drawn placement was last worked out from: a bee that only moves (a pickup
  // bobbing on the track) keeps it as it is.
  mutable glm::quat placedTurn_{0.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 placedSize_{0.0f};
  mutable glm::vec3 placedScale_{0.0f};
  mutable float placedDrop_ = 0.0f;
  mutable glm::mat4 local_{1.0f};
};
