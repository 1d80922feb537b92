#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A box of `size` around `center`, scaled per axis by the object's scale.
class BoxCollider final : public Collider {
 public:
  static void Fields(FieldList<BoxCollider>& f);

  const glm::vec3& size() const { return size_; }
  void SetSize(const glm::vec3& size);

  ColliderShape Shape() const override;

 private:
  glm::vec3 size_{1.0f};
};

}  // namespace engine
