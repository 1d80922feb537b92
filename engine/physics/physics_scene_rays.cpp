// The ray casts of PhysicsScene: through the simulation, then through the store.
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_scene.h"

namespace engine::physics_detail {

// One callback serves both rayTest calls. The Bullet base class keeps the closest hit fraction so
// far, and needsCollision turns objects away before their shapes are tested.
class PhysicsScene::RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayCallback(const btVector3& from, const btVector3& to, const PhysicsScene& scene, LayerMask mask, bool hitTriggers)
      : ClosestRayResultCallback(from, to), scene_(scene), mask_(mask), hitTriggers_(hitTriggers) {
    // Convex shapes are then cast with Bullet's GJK caster instead of its default sub-simplex one.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() != kColliderObject) return false;  // a body's shape repeats its colliders
    const ColliderSlot& c = scene_.colliders_[static_cast<std::size_t>(o->getUserIndex2())];
    // Rejecting a trigger here, rather than after the cast, lets the ray go on to a solid collider
    // behind it.
    if (!c.collider || (c.trigger && !hitTriggers_)) return false;
    return mask_.Contains(c.collider->gameObject().layer());
  }

 private:
  const PhysicsScene& scene_;
  LayerMask mask_;
  bool hitTriggers_;
};

std::optional<RaycastHit> PhysicsScene::Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool hitTriggers) const {
  // The negated comparison also refuses a NaN distance, while infinity passes and gets a finite
  // length below.
  if (mask.value == 0 || colliderCount() == 0 || !(maxDistance > 0.0f)) return std::nullopt;
  if (glm::dot(ray.direction, ray.direction) == 0.0f || !std::isfinite(ray.origin.x) || !std::isfinite(ray.origin.y) ||
      !std::isfinite(ray.origin.z))
    return std::nullopt;
  float length = maxDistance;
  if (!std::isfinite(length)) {
    // Bullet needs an end point: the far side of everything in the scene will do, and
    // keeps the hit distance as precise as a short ray's.
    btVector3 lo, hi;
    broadphase_->getBroadphaseAabb(lo, hi);
    if (storeBroadphase_->m_sets[0].m_leaves + storeBroadphase_->m_sets[1].m_leaves > 0) {
      btVector3 storeLo, storeHi;
      storeBroadphase_->getBroadphaseAabb(storeLo, storeHi);
      // An empty Bullet tree reports a point box at the world origin. Merging that would stretch
      // the bounds for no reason, so the store's box replaces it.
      if (broadphase_->m_sets[0].m_leaves + broadphase_->m_sets[1].m_leaves > 0) {
        lo.setMin(storeLo);
        hi.setMax(storeHi);
      } else {
        lo = storeLo;
        hi = storeHi;
      }
    }
    const glm::vec3 o = ray.origin;
    // Takes the farther face on each axis, so the vector's length reaches the farthest corner.
    // From the origin, a box from (-3, -1, 0) to (2, 4, 0) gives (3, 4, 0), length 5, and a cast
    // of 6.
    const glm::vec3 reach = glm::max(glm::abs(o - ToGlm(lo)), glm::abs(o - ToGlm(hi)));
    length = glm::length(reach) + 1.0f;
  }
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + ray.direction * length);
  RayCallback callback(from, to, *this, mask, hitTriggers);
  world_->rayTest(from, to, callback);
  // The store after: only a nearer hit replaces the one found.
  store_->rayTest(from, to, callback);
  if (!callback.hasHit()) return std::nullopt;
  const ColliderSlot& c = colliders_[static_cast<std::size_t>(callback.m_collisionObject->getUserIndex2())];
  RaycastHit hit;
  hit.point = ToGlm(callback.m_hitPointWorld);
  const glm::vec3 normal = ToGlm(callback.m_hitNormalWorld);
  // A zero normal is passed on as it is, since normalising it would divide by zero.
  hit.normal = glm::dot(normal, normal) > 0.0f ? glm::normalize(normal) : normal;
  // The fraction runs from 0 to 1 along the cast: 0.25 of a length of 40 is a distance of 10. This
  // counts world units only because Ray keeps its direction normalised.
  hit.distance = callback.m_closestHitFraction * length;
  hit.collider = c.collider;
  hit.transform = c.transform;
  return hit;
}

}  // namespace engine::physics_detail
