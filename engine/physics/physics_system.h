#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/world_system.h"
#include "engine/physics/raycast.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class Collider;
class World;
namespace physics_detail {
class PhysicsScene;
}

// The physics scene of one World (Bullet underneath), reached with
// world.System<PhysicsSystem>() or PhysicsSystem::Of(world). Colliders and bodies enter
// it while they are enabled on active objects.
//
// Each physics step, after FixedUpdate: colliders and kinematic bodies are brought to
// their transforms (only those whose transform, or an ancestor's, changed), the
// simulation runs, dynamic bodies write their transforms, and every pair that began to
// touch calls OnTriggerEnter on the enabled components of both objects. A step in which
// nothing moves and no body is awake skips the simulation. Callbacks may destroy,
// disable or deactivate anything: a pair whose collider has left the scene by the time
// its turn comes is skipped.
//
// It also answers the World's ray casts (engine::Raycast), triggers included unless
// told otherwise, against placements brought up to date at the moment of the cast.
class PhysicsSystem final : public WorldSystem, public RaycastQuery {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The scene of `world`, made on first use and installed as its ray-cast query.
  static PhysicsSystem& Of(World& world);
  // Blocks Bullet has taken from the heap in this process: its freed ones are kept for reuse,
  // so a warm scene takes none. For figures; Bullet's blocks bypass operator new.
  static long long BulletHeapAllocations();

  void OnPhysicsStep(World& world, float dt) override;
  void OnWorldDestroying(World& world) override;
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask) const override;

  glm::vec3 gravity() const;
  void SetGravity(const glm::vec3& gravity);
  // A dynamic body that falls this far below the height it started from (where it
  // entered the scene, was placed or was woken) is frozen.
  float fallLimit() const;
  void SetFallLimit(float distance);
  // A dynamic body below this height is frozen too (none by default).
  float worldFloor() const;
  void SetWorldFloor(float height);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  std::size_t colliderCount() const;
  std::size_t bodyCount() const;
  // Pairs touching after the latest step, and whether that step ran the simulation.
  std::size_t touchingPairCount() const;
  bool lastStepSimulated() const;

 private:
  friend class Collider;
  friend class Rigidbody;

  void Install(World& world);
  void DispatchTriggerEnters();

  std::unique_ptr<physics_detail::PhysicsScene> scene_;
  World* world_ = nullptr;
  bool queriesHitTriggers_ = true;
};

}  // namespace engine
