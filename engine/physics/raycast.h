#pragma once
#include <cstdint>
#include <limits>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace engine {

class Collider;
class Transform;

// A half-line in world space. The direction is kept normalised so that hit distances
// are in world units; a zero direction stays zero and hits nothing.
struct Ray {
  Ray() = default;
  Ray(const glm::vec3& origin, const glm::vec3& direction)
      : origin(origin), direction(glm::dot(direction, direction) > 0.0f ? glm::normalize(direction) : glm::vec3(0.0f)) {}
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }

  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// The layers (0 to 31, SceneObject::layer) a query looks at. The default mask is
// empty, so a query states what it wants to hit.
struct LayerMask {
  std::uint32_t value = 0;

  static constexpr LayerMask Everything() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask Layer(int layer) { return {layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u) != 0; }
  friend constexpr LayerMask operator|(LayerMask a, LayerMask b) { return {a.value | b.value}; }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

// The nearest collider a ray met. The pointers are valid for the current call only.
struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the transform of the collider's scene object
};

// What answers ray casts: the physics scene implements it. A cast returns the nearest
// hit within maxDistance (infinity for unlimited) on a layer in the mask, or nothing.
class RaycastQuery {
 public:
  virtual ~RaycastQuery() = default;
  virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask) const = 0;
};

// Which query answers the ray casts of one World. The physics layer installs its scene
// here and removes it before it goes; a World without one hits nothing.
class RaycastSystem final : public WorldSystem {
 public:
  void SetQuery(const RaycastQuery* query) { query_ = query; }
  const RaycastQuery* query() const { return query_; }
  void OnWorldDestroying(World&) override { query_ = nullptr; }

 private:
  const RaycastQuery* query_ = nullptr;
};

// Casts against the physics scene of `world` (the current World by default).
inline std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask, World* world = World::Current()) {
  if (!world) return std::nullopt;
  const RaycastSystem* system = world->FindSystem<RaycastSystem>();
  if (!system || !system->query()) return std::nullopt;
  return system->query()->Raycast(ray, maxDistance, mask);
}

inline constexpr float kUnlimitedDistance = std::numeric_limits<float>::infinity();

}  // namespace engine
