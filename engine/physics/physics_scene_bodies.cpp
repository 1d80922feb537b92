// The rigid-body half of PhysicsScene.
#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace engine::physics_detail {
namespace {

// Exponential decay: `drag` per second becomes Bullet's damping fraction per second.
float ToDamping(float drag) { return 1.0f - std::exp(-std::max(drag, 0.0f)); }

// A body without solid colliders still needs an inertia: that of a solid ball this big.
constexpr float kBareBodyRadius = 0.5f;
// Keeps the inverse mass of a dynamic body finite: a mass of zero or less is raised to this, since
// Bullet reads zero mass as immovable.
constexpr float kMinMass = 1e-7f;

}  // namespace

// The body is built outside the world with a bare shape, then given its colliders, settings and
// velocities, and enters the world last, so that the simulation never holds it half set up.
std::uint32_t PhysicsScene::AddBody(Rigidbody& rigidbody, const glm::vec3& velocity, const glm::vec3& angularVelocity) {
  std::uint32_t slot;
  if (!freeBodies_.empty()) {
    slot = freeBodies_.back();
    freeBodies_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(bodies_.size());
    bodies_.emplace_back();
    // The free list has room for every body slot, so the push_back in RemoveBody does not
    // allocate.
    freeBodies_.reserve(bodies_.capacity());
  }
  BodySlot& b = bodies_[slot];
  ++b.generation;
  b.rigidbody = &rigidbody;
  b.transform = &rigidbody.transform();
  b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
  b.frozen = false;
  b.hasSolid = false;
  b.compound.reset();
  // The mass and inertia of 1 last only until RebuildBodyShape applies the real settings. With no
  // motion state, poses are exchanged directly through the body's world transform.
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape_, btVector3(1, 1, 1));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserIndex(kBodyObject);
  b.body->setUserIndex2(static_cast<int>(slot));
  const btTransform pose = Pose(*b.transform);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->setSleepingThresholds(0.1f, 0.1f);
  b.startHeight = pose.getOrigin().y();
  // Marks the pose as already taken over, so the next SyncBodies does not treat the placement
  // above as a move.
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

// Does nothing for a slot that is already free. The rigidbody pointer is cleared before the
// colliders are resolved again, so a RebuildBodyShape of this slot returns at once; the Bullet
// body itself lives until that loop is done.
void PhysicsScene::RemoveBody(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  if (!b.rigidbody) return;
  if (b.body->isInWorld()) world_->removeRigidBody(b.body.get());
  const Transform* t = b.transform;
  b.rigidbody = nullptr;
  b.transform = nullptr;
  // Its colliders fall to an ancestor's body, or to none. Their pairs begin again when
  // they touch again, even when the body comes back before the next step.
  for (std::uint32_t i = 0; i < colliders_.size(); ++i) {
    ColliderSlot& c = colliders_[i];
    if (!c.collider) continue;
    if (c.body == static_cast<std::int32_t>(slot)) pairs_.Forget(i);
    if (c.body == static_cast<std::int32_t>(slot) || c.transform->IsChildOf(*t)) ResolveAttachment(i);
  }
  b.body.reset();
  b.compound.reset();
  freeBodies_.push_back(slot);
  structureChanged_ = true;
}

// Makes a new compound from the body's solid colliders. The body leaves the world meanwhile,
// because Bullet keeps a box and contacts derived from the old shape. A frozen body is not in the
// world and stays out.
void PhysicsScene::RebuildBodyShape(std::uint32_t slot) {
  BodySlot& b = bodies_[slot];
  if (!b.rigidbody) return;
  const bool inWorld = b.body->isInWorld();
  if (inWorld) world_->removeRigidBody(b.body.get());
  auto compound = std::make_unique<btCompoundShape>(false, 0);
  // The compound holds plain pointers to shapes owned by the collider slots, so it has to be
  // rebuilt before such a shape is destroyed or replaced.
  for (const auto& c : colliders_)
    if (c.collider && c.inCompound && c.body == static_cast<std::int32_t>(slot))
      compound->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(c.scaled.offset)), c.shape.get());
  b.hasSolid = compound->getNumChildShapes() > 0;
  // The body is pointed at the new shape before the move below frees the old compound, so it never
  // refers to a deleted one.
  b.body->setCollisionShape(b.hasSolid ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape_);
  b.compound = std::move(compound);
  ApplyBodySettings(b);
  if (inWorld) AddBodyToWorld(b);
  structureChanged_ = true;
}

// Copies the Rigidbody's settings into the slot and the Bullet body. It reads hasSolid and the
// compound for the inertia, so both must be up to date. Callers take the body out of the world
// first, because Bullet sorts bodies by these flags when they are added.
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
      // Two fifths of mass times radius squared: a mass of 2 gives 0.4 * 2 * 0.25 = 0.2 about each
      // axis.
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
  // Bullet scales velocity by (1 - damping)^dt, which makes this e^(-drag * dt): a drag of 1 gives
  // a damping of about 0.632 and keeps about 98% of the speed over a step of 0.02 s.
  b.body->setDamping(ToDamping(rb.drag()), ToDamping(rb.angularDrag()));
  // This replaces the whole flag word, so any other rigid-body flag set earlier is dropped here.
  b.body->setFlags(b.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  // Bullet stores gravity as a force computed from the current mass, so this has to come after
  // setMassProps.
  b.body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  if (b.kinematic) {
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    // Forced, because the plain setActivationState refuses to leave DISABLE_DEACTIVATION, and a
    // body that was kinematic until now would never sleep.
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
  // What a solid body could strike is brought into the simulation before it enters.
  b.claim.held = false;
  ClaimAround(b, 0.0f);
  // The broadphase increments m_gid before using it, so the body's id becomes lastUid_: from 7,
  // lastUid_ turns 8, m_gid is set to 7 and the new proxy gets 8. Each entry into the world takes
  // a fresh id.
  broadphase_->m_gid = ++lastUid_ - 1;
  // The group is given explicitly because Bullet's shorter overload would file a kinematic body
  // under the static group.
  world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Adding resets the gravity of every dynamic body to the world's.
  b.body->setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
}

// Takes a fallen body out of the simulation but keeps its Bullet object and last pose, from which
// Wake can bring it back.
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
    // The fall is measured anew from here; with the old start height the body would be past its
    // limit and freeze again at the next write-back.
    b.startHeight = b.body->getWorldTransform().getOrigin().y();
    AddBodyToWorld(b);
    structureChanged_ = true;
  }
  b.body->activate(true);
}

// These getters and the setters below need a slot in use, since a free slot has no Bullet body.
glm::vec3 PhysicsScene::Velocity(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getLinearVelocity()); }
glm::vec3 PhysicsScene::AngularVelocity(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getAngularVelocity()); }
glm::vec3 PhysicsScene::BodyPosition(std::uint32_t slot) const { return ToGlm(bodies_[slot].body->getWorldTransform().getOrigin()); }

void PhysicsScene::SetVelocity(std::uint32_t slot, const glm::vec3& v) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  // A sleeping body would hold the new velocity without being moved by it, and a frozen one is not
  // in the world at all.
  Wake(b);
  b.body->setLinearVelocity(ToBt(v));
}

void PhysicsScene::SetAngularVelocity(std::uint32_t slot, const glm::vec3& w) {
  BodySlot& b = bodies_[slot];
  if (b.kinematic) return;
  Wake(b);
  b.body->setAngularVelocity(ToBt(w));
}

// Force and Acceleration gather until ApplyPushes multiplies them by the step time; the other two
// modes change the velocity at once. With a mass of 2, an Impulse of 10 adds a speed of 5 and a
// VelocityChange of 10 adds 10.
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
    // The world-space inverse inertia is used because the torque is in world axes. The spin cap is
    // applied later, in ApplyPushes.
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
  // Pushes left over would make ApplyPushes wake the body again in the next step.
  b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
  b.body->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsScene::SetGravity(const glm::vec3& g) {
  gravity_ = g;
  world_->setGravity(ToBt(g));
  for (auto& b : bodies_)
    if (b.rigidbody && b.useGravity && !b.kinematic) {
      // The world's own setGravity passes over sleeping bodies and does not know frozen ones, so
      // each body is told here. Frozen ones take the value but stay out.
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
    // WriteBackBodies also raises the global stamp, but it records the result in syncedStamp, so
    // bodies moved only by the simulation are skipped here.
    if (stamp <= b.syncedStamp) continue;
    b.syncedStamp = stamp;
    const btTransform pose = Pose(*b.transform);
    b.body->setWorldTransform(pose);
    // The interpolation transform is left at the old pose: Bullet derives a kinematic body's
    // velocity from the difference between the two, and with it pushes what the body touches.
    if (b.kinematic) {
      moved_ = true;
      continue;
    }
    b.body->setInterpolationWorldTransform(pose);
    // The world-space inertia depends on the rotation, which may just have changed. The velocities
    // are kept.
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
      // With a mass of 2, a force of 10, an acceleration of 3 and a dt of 0.02, the speed grows by
      // (10 * 0.5 + 3) * 0.02 = 0.16.
      r.setLinearVelocity(r.getLinearVelocity() + (ToBt(b.force) * r.getInvMass() + ToBt(b.acceleration)) * dt);
      r.setAngularVelocity(r.getAngularVelocity() +
                           (r.getInvInertiaTensorWorld() * ToBt(b.torque) + ToBt(b.angularAcceleration)) * dt);
      b.force = b.acceleration = b.torque = b.angularAcceleration = glm::vec3(0.0f);
      r.activate(true);
    }
    if (!r.isActive()) continue;
    const btVector3 w = r.getAngularVelocity();
    const btScalar spin = w.length();
    // Shortens the spin and keeps its axis: 14 with a cap of 7 is scaled by 0.5. This runs without
    // pushes too, so it also limits velocities set directly. A cap of 0 stops the spin, and a spin
    // of 0 never reaches the division.
    if (spin > b.maxAngularVelocity) r.setAngularVelocity(w * (b.maxAngularVelocity / spin));
  }
}

void PhysicsScene::WriteBackBodies() {
  for (auto& b : bodies_) {
    // Sleeping bodies are skipped, so their transforms get no new change stamps while they rest.
    if (!b.rigidbody || b.kinematic || b.frozen || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    b.transform->SetPosition(ToGlm(pose.getOrigin()));
    b.transform->SetRotation(ToGlm(pose.getRotation()));
    // Without this, SyncBodies would take the write for an outside move and wake the body each
    // step, so it could never fall asleep.
    b.syncedStamp = ChainStamp(*b.transform);
    const float y = pose.getOrigin().y();
    // A body that started at height 10 with a fallLimit of 50 freezes below -40. The default
    // worldFloor of minus infinity never triggers.
    if (y < b.startHeight - fallLimit || y < worldFloor) Freeze(b);
  }
}

// Kinematic bodies are left out because they are never allowed to deactivate and would count as
// awake forever; SyncBodies reports their moves through moved_.
bool PhysicsScene::AnyBodyAwake() const {
  for (const auto& b : bodies_)
    if (b.rigidbody && !b.kinematic && !b.frozen && b.body->isActive()) return true;
  return false;
}

}  // namespace engine::physics_detail
