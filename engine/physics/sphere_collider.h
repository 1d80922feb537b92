#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A ball of `radius` around `center`; the object's largest scale axis scales it.
class SphereCollider final : public Collider {
 public:
  static void Fields(FieldList<SphereCollider>& f);

  float radius() const { return radius_; }
  void SetRadius(float radius);

  ColliderShape Shape() const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
