/*
 * Ties a World to its physics scene. Each step installs the system as the World's ray-cast query,
 * steps the scene, then hands every newly touching pair to the components on both sides. Ray casts
 * arrive through RaycastSystem and bring the colliders up to date before they search. The query
 * pointer is withdrawn when the World is destroyed, so it does not outlive this system's use.
 */
#include "engine/physics/physics_system.h"

#include <exception>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_pool.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_scene.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

// Calls OnTriggerEnter(other) on the enabled components of `self`'s object. A
// component added by a callback waits for the next contact; one whose object or
// collider went meanwhile is not called.
void Deliver(const Ref<Collider>& self, const Ref<Collider>& other) {
  if (!self || !other) return;
  SceneObject& object = self->gameObject();
  const std::size_t count = object.components().size();
  // The count is taken before the first callback, which leaves out components appended later; the
  // second bound keeps the index in range should a callback shorten the list.
  for (std::size_t i = 0; i < count && i < object.components().size(); ++i) {
    if (!self || !other) return;
    Component* c = object.components()[i].get();
    if (!c->isActiveAndEnabled() || c->isDestroyRequested()) continue;
    // An exception is reported and the loop goes on, so one failing component neither silences the
    // others nor unwinds out of the physics step.
    try {
      c->OnTriggerEnter(*other);
    } catch (const std::exception& e) {
      UnhandledErrors::Report(object.Path() + " OnTriggerEnter: " + e.what());
    } catch (...) {
      UnhandledErrors::Report(object.Path() + " OnTriggerEnter: unknown exception");
    }
  }
}

// A collider counts as leaving as soon as its destruction, or its object's, is requested, even
// while the scene still lists it.
bool Leaving(const Collider& c) { return c.isDestroyRequested() || c.gameObject().isDestroyRequested(); }

}  // namespace

PhysicsSystem::PhysicsSystem() : scene_(std::make_unique<physics_detail::PhysicsScene>()) {}
// Defaulted here because unique_ptr needs the complete PhysicsScene to delete it, and the header
// only declares that class.
PhysicsSystem::~PhysicsSystem() = default;

long long PhysicsSystem::BulletHeapAllocations() { return physics_detail::BulletPool::HeapAllocations(); }

PhysicsSystem& PhysicsSystem::Of(World& world) {
  PhysicsSystem& system = world.System<PhysicsSystem>();
  system.Install(world);
  return system;
}

void PhysicsSystem::Install(World& world) {
  // Runs on every step and every Of call, so a repeat for the same World must cost nothing.
  if (world_ == &world) return;
  world_ = &world;
  world.System<RaycastSystem>().SetQuery(this);
}

void PhysicsSystem::OnWorldDestroying(World& world) {
  // The query is cleared only if it is still this system; one that another owner has installed
  // stays.
  if (auto* rays = world.FindSystem<RaycastSystem>(); rays && rays->query() == this) rays->SetQuery(nullptr);
}

void PhysicsSystem::OnPhysicsStep(World& world, float dt) {
  // Covers a system obtained straight from World::System, which has not been through Of.
  Install(world);
  scene_->Step(dt);
  DispatchTriggerEnters();
}

void PhysicsSystem::DispatchTriggerEnters() {
  // The list stays as it is while callbacks run: nothing steps the scene meanwhile.
  for (const auto& e : scene_->pairs().entered()) {
    // Both must still be in the scene, as the same registration that touched.
    Collider* a = scene_->ColliderAt(e.a, e.generationA);
    Collider* b = scene_->ColliderAt(e.b, e.generationB);
    if (!a || !b || Leaving(*a) || Leaving(*b)) continue;
    // The references are held across both deliveries, because a callback in the first may destroy
    // either collider; the second then finds an empty reference and returns.
    const Ref<Collider> ra(a), rb(b);
    Deliver(ra, rb);
    Deliver(rb, ra);
  }
}

std::optional<RaycastHit> PhysicsSystem::Raycast(const Ray& ray, float maxDistance, LayerMask mask) const {
  // The unique_ptr does not pass constness on to the scene, which is what lets this const query
  // update it.
  scene_->SyncColliders();
  return scene_->Raycast(ray, maxDistance, mask, queriesHitTriggers_);
}

glm::vec3 PhysicsSystem::gravity() const { return scene_->gravity(); }
void PhysicsSystem::SetGravity(const glm::vec3& gravity) { scene_->SetGravity(gravity); }
float PhysicsSystem::fallLimit() const { return scene_->fallLimit; }
void PhysicsSystem::SetFallLimit(float distance) { scene_->fallLimit = distance; }
float PhysicsSystem::worldFloor() const { return scene_->worldFloor; }
void PhysicsSystem::SetWorldFloor(float height) { scene_->worldFloor = height; }
std::size_t PhysicsSystem::colliderCount() const { return scene_->colliderCount(); }
std::size_t PhysicsSystem::bodyCount() const { return scene_->bodyCount(); }
std::size_t PhysicsSystem::touchingPairCount() const { return scene_->pairs().touchingCount(); }
bool PhysicsSystem::lastStepSimulated() const { return scene_->lastStepSimulated(); }

}  // namespace engine
