#include "engine/physics/bullet_shapes.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {
// Smallest extent a shape keeps: a scale tweened to zero still leaves a valid volume.
constexpr float kMinExtent = 1e-4f;

class SizedBox final : public btBoxShape {
 public:
  explicit SizedBox(const btVector3& half) : btBoxShape(half) { Set(half); }
  void Set(btVector3 half) {
    half.setMax(btVector3(kMinExtent, kMinExtent, kMinExtent));
    // The margin lies inside the box, so the box keeps its exact outer size; a thin box
    // gets a thinner margin, as Bullet's own safe margin does.
    const btScalar margin = std::min<btScalar>(CONVEX_DISTANCE_MARGIN, 0.1f * half[half.minAxis()]);
    m_collisionMargin = margin;
    m_implicitShapeDimensions = half - btVector3(margin, margin, margin);
  }
};

class SizedSphere final : public btSphereShape {
 public:
  explicit SizedSphere(btScalar radius) : btSphereShape(std::max(radius, kMinExtent)) {}
  void Set(btScalar radius) { setUnscaledRadius(std::max(radius, kMinExtent)); }
};

// Bullet's capsule keeps its radius as its margin and offers no way to change either.
class SizedCapsule final : public btCapsuleShape {
 public:
  SizedCapsule(int axis, btScalar radius, btScalar halfHeight) {
    m_upAxis = axis;
    Set(radius, halfHeight);
  }
  void Set(btScalar radius, btScalar halfHeight) {
    radius = std::max(radius, kMinExtent);
    btVector3 dims(radius, radius, radius);
    dims[m_upAxis] = std::max<btScalar>(halfHeight, 0);
    m_implicitShapeDimensions = dims;
    m_collisionMargin = radius;
  }
};

float Largest(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
}  // namespace

ScaledShape Scale(const ColliderShape& shape, const glm::vec3& center, const glm::vec3& lossyScale) {
  const glm::vec3 s = glm::abs(lossyScale);
  ScaledShape out;
  out.kind = shape.kind;
  out.offset = center * lossyScale;
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      out.halfExtents = glm::abs(shape.size) * s * 0.5f;
      break;
    case ColliderShape::Kind::Sphere:
      out.radius = std::abs(shape.radius) * std::max({s.x, s.y, s.z});
      break;
    case ColliderShape::Kind::Capsule: {
      const int axis = std::clamp(shape.axis, 0, 2);
      out.axis = axis;
      out.radius = std::abs(shape.radius) * Largest(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      // The authored height runs end to end, caps included; a capsule shorter than its
      // own diameter is a sphere.
      out.halfHeight = std::max(0.0f, std::abs(shape.height) * s[axis] * 0.5f - out.radius);
      break;
    }
  }
  return out;
}

std::unique_ptr<btConvexInternalShape> MakeShape(const ScaledShape& shape) {
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      return std::make_unique<SizedBox>(ToBt(shape.halfExtents));
    case ColliderShape::Kind::Sphere:
      return std::make_unique<SizedSphere>(shape.radius);
    case ColliderShape::Kind::Capsule:
      return std::make_unique<SizedCapsule>(shape.axis, shape.radius, shape.halfHeight);
  }
  return nullptr;
}

bool ResizeShape(btConvexInternalShape& shape, const ScaledShape& scaled) {
  switch (scaled.kind) {
    case ColliderShape::Kind::Box:
      if (auto* box = dynamic_cast<SizedBox*>(&shape)) {
        box->Set(ToBt(scaled.halfExtents));
        return true;
      }
      return false;
    case ColliderShape::Kind::Sphere:
      if (auto* sphere = dynamic_cast<SizedSphere*>(&shape)) {
        sphere->Set(scaled.radius);
        return true;
      }
      return false;
    case ColliderShape::Kind::Capsule:
      if (auto* capsule = dynamic_cast<SizedCapsule*>(&shape); capsule && capsule->getUpAxis() == scaled.axis) {
        capsule->Set(scaled.radius, scaled.halfHeight);
        return true;
      }
      return false;
  }
  return false;
}

}  // namespace engine::physics_detail
