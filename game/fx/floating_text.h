#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
template <class T>
class Ref;
class Transform;
class World;
}  // namespace engine

// A short text that rises from where something happened and fades out ("+1" at a
// pickup), turned to face the camera every frame and carried along with it. When it is
// done its object is put away, inactive, and the next text spawned under the same parent
// takes it up again in the state of a new one, so a pickup allocates nothing once a
// level has shown its first few.
class FloatingText : public engine::Component {
 public:
  static constexpr float kLifetime = 0.7f;
  static constexpr float kRise = 1.4f;
  float lifetime = kLifetime;
  float rise = kRise;  // units climbed over the lifetime

  // A "+points" text at `where`, under the level so it goes with it; null without a World.
  static FloatingText* Spawn(engine::World& world, const glm::vec3& where, const std::string& text);
  // The particles and the rising text of a pickup, at `where`.
  static void PickupPop(engine::World& world, const glm::vec3& where, int points);
  // At least `count` texts ready in `world` (finished ones under the level in place, or
  // new ones kept unbuilt until shown), so that a level's first texts make nothing.
  static void Prepare(engine::World& world, std::size_t count);

  void Start() override;
  void LateUpdate() override;

  float age() const { return age_; }

  static void Fields(engine::FieldList<FloatingText>& f);

 private:
  glm::vec3 origin_{0.0f};
  glm::vec3 fromCamera_{0.0f};
  bool followsCamera_ = false;
  float age_ = 0.0f;
  float size_ = 1.0f;
  // A text taken up again in frame shownFrame_ waits, like a new one, for the next frame
  // to take its starting placement (Start ran once, for its first showing).
  std::int64_t shownFrame_ = -1;
  bool restarting_ = false;

  void Begin();
  // A finished text of `world` under `parent`, or null when none waits.
  static FloatingText* TakeIdle(engine::World& world, engine::Transform* parent);
  static std::vector<engine::Ref<FloatingText>>& Idle();
  // Texts built ahead and kept unbuilt at the scene root, oldest first.
  static std::vector<engine::Ref<FloatingText>>& Stocked();
  static FloatingText* TakeStocked(engine::World& world);
};
