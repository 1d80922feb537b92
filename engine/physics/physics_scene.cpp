#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace engine::physics_detail {
namespace {

// Latest change of the transform or of any ancestor: its world placement is unchanged
// since stamp S when this is not above S.
std::uint64_t ChainStamp(const Transform& t) {
  std::uint64_t stamp = 0;
  for (const Transform* p = &t; p; p = p->parent()) stamp = std::max(stamp, p->changeStamp());
  return stamp;
}

btTransform Pose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

// Exponential decay: `drag` per second becomes Bullet's damping fraction per second.
float ToDamping(float drag) { return 1.0f - std::exp(-std::max(drag, 0.0f)); }

// A body without solid colliders still needs an inertia: that of a solid ball this big.
constexpr float kBareBodyRadius = 0.5f;
constexpr float kMinMass = 1e-7f;

}  // namespace

// Collider objects are static to Bullet, which would never test two of them against
// each other; the broadphase filter has already let through only the pairs that report.
class PhysicsScene::Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (a->getUserIndex() == kColliderObject && b->getUserIndex() == kColliderObject) return true;
    return btCollisionDispatcher::needsCollision(a, b);
  }
};

class PhysicsScene::PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const PhysicsScene& scene) : scene_(scene) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return scene_.WantsPair(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                            *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const PhysicsScene& scene_;
};

class PhysicsScene::RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayCallback(const btVector3& from, const btVector3& to, const PhysicsScene& scene, LayerMask mask, bool hitTriggers)
      : ClosestRayResultCallback(from, to), scene_(scene), mask_(mask), hitTriggers_(hitTriggers) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() != kColliderObject) return false;  // a body's shape repeats its colliders
    const ColliderSlot& c = scene_.colliders_[static_cast<std::size_t>(o->getUserIndex2())];
    if (!c.collider || (c.trigger && !hitTriggers_)) return false;
    return mask_.Contains(c.collider->gameObject().layer());
  }

 private:
  const PhysicsScene& scene_;
  LayerMask mask_;
  bool hitTriggers_;
};

PhysicsScene::PhysicsScene()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      filter_(std::make_unique<PairFilter>(*this)),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Colliders are re-boxed when they move; only bodies need Bullet's own pass.
  world_->setForceUpdateAllAabbs(false);
  world_->setGravity(ToBt(gravity_));
}

PhysicsScene::~PhysicsScene() {
  // The Bullet world reads its objects while it goes, so it goes first.
  for (auto& b : bodies_)
    if (b.body && b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  for (auto& c : colliders_)
    if (c.object && c.object->getBroadphaseHandle()) world_->removeCollisionObject(c.object.get());
  world_.reset();
}

bool PhysicsScene::WantsPair(const btCollisionObject& a, const btCollisionObject& b) const {
  const int ka = a.getUserIndex(), kb = b.getUserIndex();
  if (ka == kColliderObject && kb == kColliderObject) {
    const ColliderSlot& ca = colliders_[static_cast<std::size_t>(a.getUserIndex2())];
    const ColliderSlot& cb = colliders_[static_cast<std::size_t>(b.getUserIndex2())];
    // Two colliders of one body never report each other; two without a body never report.
    return (ca.trigger || cb.trigger) && ca.body != cb.body;
  }
  if (ka == kBodyObject && kb == kBodyObject) {
    const BodySlot& ba = bodies_[static_cast<std::size_t>(a.getUserIndex2())];
    const BodySlot& bb = bodies_[static_cast<std::size_t>(b.getUserIndex2())];
    return ba.hasSolid && bb.hasSolid && !(ba.kinematic && bb.kinematic);
  }
  const btCollisionObject& bodyObject = ka == kBodyObject ? a : b;
  const btCollisionObject& colliderObject = ka == kBodyObject ? b : a;
  const auto bodySlot = bodyObject.getUserIndex2();
  const BodySlot& body = bodies_[static_cast<std::size_t>(bodySlot)];
  const ColliderSlot& c = colliders_[static_cast<std::size_t>(colliderObject.getUserIndex2())];
  // A solid collider that is no body's shape stops dynamic bodies.
  return body.hasSolid && !body.kinematic && !c.trigger && !c.inCompound && c.body != bodySlot;
}

// ---- colliders ----

std::int32_t PhysicsScene::FindAttachedBody(const Transform& t) const {
  for (const Transform* p = &t; p; p = p->parent())
    for (std::size_t i = 0; i < bodies_.size(); ++i)
      if (bodies_[i].rigidbody && bodies_[i].transform == p) return static_cast<std::int32_t>(i);
  return kNoBody;
}

std::uint32_t PhysicsScene::AddCollider(Collider& collider) {
  std::uint32_t slot;
  if (!freeColliders_.empty()) {
    slot = freeColliders_.back();
    freeColliders_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(colliders_.size());
    colliders_.emplace_back();
  }
  ColliderSlot& c = colliders_[slot];
  ++c.generation;
  c.collider = &collider;
  c.transform = &collider.transform();
  c.trigger = collider.isTrigger();
  c.appliedScale = c.transform->lossyScale();
  c.scaled = Scale(collider.Shape(), collider.center(), c.appliedScale);
  c.shape = MakeShape(c.scaled);
  c.shapeDirty = false;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setUserIndex(kColliderObject);
  c.object->setUserIndex2(static_cast<int>(slot));
  c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  // Asleep to Bullet so that its per-step box refresh passes it by.
  c.object->forceActivationState(ISLAND_SLEEPING);
  c.parent = c.transform->parent();
  c.body = FindAttachedBody(*c.transform);
  c.inCompound = c.body != kNoBody && !c.trigger && bodies_[static_cast<std::size_t>(c.body)].transform == c.transform;
  PlaceCollider(c);
  world_->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  if (c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  structureChanged_ = true;
  return slot;
}

void PhysicsScene::RemoveCollider(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  if (!c.collider) return;
  world_->removeCollisionObject(c.object.get());
  pairs_.Forget(slot);
  const std::int32_t body = c.inCompound ? c.body : kNoBody;
  c.collider = nullptr;
  c.transform = nullptr;
  c.parent = nullptr;
  c.body = kNoBody;
  c.inCompound = false;
  // The body's shape points at this collider's shape: rebuild it before the shape goes.
  if (body != kNoBody) RebuildBodyShape(static_cast<std::uint32_t>(body));
  c.object.reset();
  c.shape.reset();
  freeColliders_.push_back(slot);
  structureChanged_ = true;
}

void PhysicsScene::ColliderShapeChanged(std::uint32_t slot) {
  colliders_[slot].shapeDirty = true;
  shapesDirty_ = true;
}

void PhysicsScene::ColliderTriggerChanged(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  const bool trigger = c.collider->isTrigger();
  if (trigger == c.trigger) return;
  const bool wasInCompound = c.inCompound;
  c.trigger = trigger;
  c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  c.inCompound = c.body != kNoBody && !trigger && bodies_[static_cast<std::size_t>(c.body)].transform == c.transform;
  pairs_.Forget(slot);
  Reinsert(*c.object);
  if (wasInCompound != c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  structureChanged_ = true;
}

Collider* PhysicsScene::ColliderAt(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= colliders_.size()) return nullptr;
  const ColliderSlot& c = colliders_[slot];
  return c.generation == generation ? c.collider : nullptr;
}

Rigidbody* PhysicsScene::AttachedBody(std::uint32_t colliderSlot) const {
  const ColliderSlot& c = colliders_[colliderSlot];
  return c.body == kNoBody ? nullptr : bodies_[static_cast<std::size_t>(c.body)].rigidbody;
}

// Bullet keeps the pairs it made under the filter's earlier answer; going out and back
// in asks again.
void PhysicsScene::Reinsert(btCollisionObject& object) {
  if (!object.getBroadphaseHandle()) return;
  const int group = object.getBroadphaseHandle()->m_collisionFilterGroup;
  const int mask = object.getBroadphaseHandle()->m_collisionFilterMask;
  if (auto* body = btRigidBody::upcast(&object)) {
    world_->removeRigidBody(body);
    world_->addRigidBody(body, group, mask);
  } else {
    world_->removeCollisionObject(&object);
    world_->addCollisionObject(&object, group, mask);
  }
}

void PhysicsScene::ResolveAttachment(std::uint32_t slot) {
  ColliderSlot& c = colliders_[slot];
  c.parent = c.transform->parent();
  const std::int32_t body = FindAttachedBody(*c.transform);
  const bool inCompound = body != kNoBody && !c.trigger && bodies_[static_cast<std::size_t>(body)].transform == c.transform;
  if (body == c.body && inCompound == c.inCompound) return;
  const std::int32_t old = c.inCompound ? c.body : kNoBody;
  c.body = body;
  c.inCompound = inCompound;
  Reinsert(*c.object);
  if (old != kNoBody) RebuildBodyShape(static_cast<std::uint32_t>(old));
  if (inCompound) RebuildBodyShape(static_cast<std::uint32_t>(body));
  structureChanged_ = true;
}

void PhysicsScene::PlaceCollider(ColliderSlot& c) {
  const Transform& t = *c.transform;
  if (t.parent() != c.parent) ResolveAttachment(static_cast<std::uint32_t>(c.object->getUserIndex2()));
  const glm::vec3 scale = t.lossyScale();
  if (c.shapeDirty || scale != c.appliedScale) {
    c.appliedScale = scale;
    c.scaled = Scale(c.collider->Shape(), c.collider->center(), scale);
    c.shapeDirty = false;
    if (!ResizeShape(*c.shape, c.scaled)) {
      auto old = std::move(c.shape);
      c.shape = MakeShape(c.scaled);
      c.object->setCollisionShape(c.shape.get());
      // Bullet's pair algorithms are chosen by shape type.
      Reinsert(*c.object);
    }
    if (c.inCompound) RebuildBodyShape(static_cast<std::uint32_t>(c.body));
  }
  c.object->setWorldTransform(btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.collider->center()))));
  c.syncedStamp = ChainStamp(t);
}

void PhysicsScene::SyncColliders() {
  const std::uint64_t latest = Transform::LatestChangeStamp();
  if (latest == collidersStamp_ && !shapesDirty_) return;
  for (auto& c : colliders_) {
    if (!c.collider || (!c.shapeDirty && ChainStamp(*c.transform) <= c.syncedStamp)) continue;
    PlaceCollider(c);
    world_->updateSingleAabb(c.object.get());
    moved_ = true;
  }
  collidersStamp_ = latest;
  shapesDirty_ = false;
}

// ---- bodies ----

std::uint32_t PhysicsScene::AddBody(Rigidbody& rigidbody, const glm::vec3& velocity, const glm::vec3& angularVelocity) {
  std::uint32_t slot;
  if (!freeBodies_.empty()) {
    slot = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(bodies_.size());
    bodies_.emplace_back();
  }
  BodySlot& b = bodies_[slot];
  ++b.generation;
  b.rigidbody = &rigidbody;
  b.transform = &rigidbody.transform();
  b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
  b.frozen = false;
  b.hasSolid = false;
  b.compound.reset();
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape_, btVector3(1, 1, 1));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBodyObject);
  b.body->setUserIndex2(static_cast<int>(slot));
  const btTransform pose = Pose(*b.transform);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->setSleepingThresholds(0.1f, 0.1f);
  b.startHeight = pose.getOrigin().y();
  b.syncedStamp = ChainStamp(*b.transform);

  // Colliders on this object and below now move with this body.
  for (std::uint32_t i = 0; i < colliders_.size(); ++i)
    if (colliders_[i].collider && colliders_[i].transform->IsChildOf(*b.transform)) ResolveAttachment(i);
  RebuildBodyShape(slot);  // also applies the settings
  b.body->setLinearVelocity(ToBt(velocity));
  b.body->setAngularVelocity(ToBt(angularVelocity));
  AddBodyToWorld(b);
  structureChanged_ = true;
  return slot;
}

void PhysicsScene::RemoveBody(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  if (!b.rigidbody) return;
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  const Transform* t = b.transform;
  b.rigidbody = nullptr;
  b.transform = nullptr;
  // Its colliders fall to an ancestor's body, or to none.
  for (std::uint32_t i = 0; i < colliders_.size(); ++i) {
    ColliderSlot& c = colliders_[i];
    if (c.collider && (c.body == static_cast<std::int32_t>(slot) || c.transform->IsChildOf(*t))) ResolveAttachment(i);
  }
  b.body.reset();
  b.compound.reset();
  freeBodies_.push_back(slot);
  structureChanged_ = true;
}

void PhysicsScene::RebuildBodyShape(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  if (!b.rigidbody) return;
  const bool inWorld = b.body->isInWorld();
  if (inWorld) world_->removeRigidBody(b.body.get());
  auto compound = std::make_unique<btCompoundShape>(false, 0);
  for (const auto& c : colliders_)
    if (c.collider && c.inCompound && c.body == static_cast<std::int32_t>(slot))
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(c.scaled.offset)), c.shape.get());
  b.hasSolid = compound->getNumChildShapes() > 0;
  b.body->setCollisionShape(b.hasSolid ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape_);
  b.compound = std::move(compound);
  ApplyBodySettings(b);
  if (inWorld) AddBodyToWorld(b);
  structureChanged_ = true;
}

void PhysicsScene::ApplyBodySettings(BodySlot& b) {
  const Rigidbody& rb = *b.rigidbody;
  b.kinematic = rb.isKinematic();
  b.useGravity = rb.useGravity();
  b.maxAngularVelocity = std::max(rb.maxAngularVelocity(), 0.0f);
  const float mass = std::max(rb.mass(), kMinMass);
  btVector3 inertia(0, 0, 0);
  if (!b.kinematic) {
    if (b.hasSolid) {
      b.compound->calculateLocalInertia(mass, inertia);
    } else {
      const float i = 0.4f * mass * kBareBodyRadius * kBareBodyRadius;
      inertia.setValue(i, i, i);
    }
  }
  b.body->setMassProps(b.kinematic ? 0.0f : mass, inertia);
  b.body->updateInertiaTensor();
  // A zero mass makes Bullet call the body static; a kinematic body is not.
  int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.body->setCollisionFlags(flags);
  b.body->setDamping(ToDamping(rb.drag()), ToDamping(rb.angularDrag()));
  b.body->setFlags(b.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  b.body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  if (b.kinematic) {
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    b.body->forceActivationState(ACTIVE_TAG);
    b.body->setDeactivationTime(0);
  }
}

void PhysicsScene::BodySettingsChanged(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  const bool inWorld = b.body->isInWorld();
  if (inWorld) world_->removeRigidBody(b.body.get());
  ApplyBodySettings(b);
  if (inWorld) AddBodyToWorld(b);
  structureChanged_ = true;
}

void PhysicsScene::AddBodyToWorld(BodySlot& b) {
  world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Adding resets the gravity of every dynamic body to the world's.
  b.body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
}

void PhysicsScene::Freeze(BodySlot& b) {
  world_->removeRigidBody(b.body.get());
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
  b.frozen = true;
  structureChanged_ = true;
}

void PhysicsScene::Wake(BodySlot& b) {
  if (b.kinematic) return;
  if (b.frozen) {
    b.frozen = false;
    b.startHeight = b.body->getWorldTransform().getOrigin().y();
    AddBodyToWorld(b);
    structureChanged_ = true;
  }
  b.body->activate(true);
}

glm::vec3 PhysicsScene::Velocity(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getLinearVelocity()); }
glm::vec3 PhysicsScene::AngularVelocity(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getAngularVelocity()); }
glm::vec3 PhysicsScene::BodyPosition(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getWorldTransform().getOrigin()); }

void PhysicsScene::SetVelocity(std::uint32_t slot, const glm::vec3& v) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  Wake(b);
  b.body->setLinearVelocity(ToBt(v));
}

void PhysicsScene::SetAngularVelocity(std::uint32_t slot, const glm::vec3& w) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  Wake(b);
  b.body->setAngularVelocity(ToBt(w));
}

void PhysicsScene::AddForce(std::uint32_t slot, const glm::vec3& f, ForceMode mode) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  Wake(b);
  btRigidBody& r = *b.body;
  switch (mode) {
    case ForceMode::Force: b.force += f; break;
    case ForceMode::Acceleration: b.acceleration += f; break;
    case ForceMode::Impulse: r.setLinearVelocity(r.getLinearVelocity() + ToBt(f) * r.getInvMass()); break;
    case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + ToBt(f)); break;
  }
}

void PhysicsScene::AddTorque(std::uint32_t slot, const glm::vec3& t, ForceMode mode) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  Wake(b);
  btRigidBody& r = *b.body;
  switch (mode) {
    case ForceMode::Force: b.torque += t; break;
    case ForceMode::Acceleration: b.angularAcceleration += t; break;
    case ForceMode::Impulse: r.setAngularVelocity(r.getAngularVelocity() + r.getInvInertiaTensorWorld() * ToBt(t)); break;
    case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + ToBt(t)); break;
  }
}

bool PhysicsScene::IsSleeping(std::uint32_t slot) const {
  const BodySlot& b = bodies_[slot];
  if (b.kinematic) return false;
  return b.frozen || !b.body->isActive();
}

void PhysicsScene::WakeUp(std::uint32_t slot) { Wake(bodies_[slot]); }

void PhysicsScene::Sleep(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic || b.frozen) return;
  b.body->setLinearVelocity(btVector3(0, 0, 0));
  b.body->setAngularVelocity(btVector3(0, 0, 0));
  b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
  b.body->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsScene::SetGravity(const glm::vec3& g) {
  gravity_ = g;
  world_->setGravity(ToBt(g));
  for (auto& b : bodies_)
    if (b.rigidbody && b.useGravity && !b.kinematic) {
      b.body->setGravity(ToBt(g));
      if (!b.frozen) b.body->activate(true);
    }
}

// Whoever moved a body's transform since the last step put it there: a kinematic body
// follows, a dynamic one is carried over (and woken, if it had fallen out).
void PhysicsScene::SyncBodies() {
  const std::uint64_t latest = Transform::LatestChangeStamp();
  if (latest == bodiesStamp_) return;
  for (auto& b : bodies_) {
    if (!b.rigidbody) continue;
    const std::uint64_t stamp = ChainStamp(*b.transform);
    if (stamp <= b.syncedStamp) continue;
    b.syncedStamp = stamp;
    const btTransform pose = Pose(*b.transform);
    b.body->setWorldTransform(pose);
    if (b.kinematic) {
      moved_ = true;
      continue;
    }
    b.body->setInterpolationWorldTransform(pose);
    b.body->updateInertiaTensor();
    Wake(b);
    b.startHeight = pose.getOrigin().y();
  }
  bodiesStamp_ = latest;
}

// Forces become velocity here rather than inside Bullet, so that the spin cap holds
// for the very step that receives a torque.
void PhysicsScene::ApplyPushes(float dt) {
  for (auto& b : bodies_) {
    if (!b.rigidbody || b.kinematic || b.frozen) continue;
    btRigidBody& r = *b.body;
    if (b.force != glm::vec3(0.0f) || b.acceleration != glm::vec3(0.0f) || b.torque != glm::vec3(0.0f) ||
        b.angularAcceleration != glm::vec3(0.0f)) {
      r.setLinearVelocity(r.getLinearVelocity() + (ToBt(b.force) * r.getInvMass() + ToBt(b.acceleration)) * dt);
      r.setAngularVelocity(r.getAngularVelocity() +
                           (r.getInvInertiaTensorWorld() * ToBt(b.torque) + ToBt(b.angularAcceleration)) * dt);
      b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
      r.activate(true);
    }
    if (!r.isActive()) continue;
    const btVector3 w = r.getAngularVelocity();
    const btScalar spin = w.length();
    if (spin > b.maxAngularVelocity) r.setAngularVelocity(w * (b.maxAngularVelocity / spin));
  }
}

void PhysicsScene::WriteBackBodies() {
  for (auto& b : bodies_) {
    if (!b.rigidbody || b.kinematic || b.frozen || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    b.transform->SetPosition(ToGlm(pose.getOrigin()));
    b.transform->SetRotation(ToGlm(pose.getRotation()));
    b.syncedStamp = ChainStamp(*b.transform);
    const float y = pose.getOrigin().y();
    if (y < b.startHeight - fallLimit || y < worldFloor) Freeze(b);
  }
}

bool PhysicsScene::AnyBodyAwake() const {
  for (const auto& b : bodies_)
    if (b.rigidbody && !b.kinematic && !b.frozen && b.body->isActive()) return true;
  return false;
}

void PhysicsScene::Step(float dt) {
  SyncColliders();
  SyncBodies();
  ApplyPushes(dt);
  lastStepSimulated_ = structureChanged_ || moved_ || AnyBodyAwake();
  if (!lastStepSimulated_) {
    pairs_.RepeatStep();
    return;
  }
  structureChanged_ = false;
  moved_ = false;
  world_->stepSimulation(dt, 0, dt);
  WriteBackBodies();

  pairs_.BeginStep();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (a->getUserIndex() != kColliderObject || b->getUserIndex() != kColliderObject) continue;
    for (int j = 0; j < m->getNumContacts(); ++j)
      if (m->getContactPoint(j).getDistance() < 0) {
        pairs_.Add(static_cast<std::uint32_t>(a->getUserIndex2()), static_cast<std::uint32_t>(b->getUserIndex2()));
        break;
      }
  }
  pairs_.EndStep([this](std::uint32_t slot) { return colliders_[slot].generation; });
}

// ---- queries ----

std::optional<RaycastHit> PhysicsScene::Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool hitTriggers) const {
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
    const glm::vec3 o = ray.origin;
    const glm::vec3 reach = glm::max(glm::abs(o - ToGlm(lo)), glm::abs(o - ToGlm(hi)));
    length = glm::length(reach) + 1.0f;
  }
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + ray.direction * length);
  RayCallback callback(from, to, *this, mask, hitTriggers);
  world_->rayTest(from, to, callback);
  if (!callback.hasHit()) return std::nullopt;
  const ColliderSlot& c = colliders_[static_cast<std::size_t>(callback.m_collisionObject->getUserIndex2())];
  RaycastHit hit;
  hit.point = ToGlm(callback.m_hitPointWorld);
  const glm::vec3 normal = ToGlm(callback.m_hitNormalWorld);
  hit.normal = glm::dot(normal, normal) > 0.0f ? glm::normalize(normal) : normal;
  hit.distance = callback.m_closestHitFraction * length;
  hit.collider = c.collider;
  hit.transform = c.transform;
  return hit;
}

}  // namespace engine::physics_detail
