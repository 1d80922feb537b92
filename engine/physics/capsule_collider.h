#pragma once
#include "engine/core/enum_names.h"
#include "engine/physics/collider.h"

namespace engine {

BEELINE_ENUM(CapsuleDirection, int, XAxis, YAxis, ZAxis);

// A capsule around `center` along `direction`: `height` end to end (caps included) and
// `radius`. The object's scale on that axis scales the height, the larger of the two
// other axes the radius; a height below the diameter leaves a ball.
class CapsuleCollider final : public Collider {
 public:
  static void Fields(FieldList<CapsuleCollider>& f);

  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  CapsuleDirection direction() const { return direction_; }
  void SetDirection(CapsuleDirection direction);

  ColliderShape Shape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::YAxis;
};

}  // namespace engine
