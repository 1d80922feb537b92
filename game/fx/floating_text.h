#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
class World;
}  // namespace engine

// A short text that rises from where something happened and fades out ("+1" at a
// pickup), turned to face the camera every frame and carried along with it; it removes
// its object when it is done.
class FloatingText : public engine::Component {
 public:
  float lifetime = 0.7f;
  float rise = 1.4f;  // units climbed over the lifetime

  // A "+points" text at `where`, under the level so it goes with it; null without a World.
  static FloatingText* Spawn(engine::World& world, const glm::vec3& where, const std::string& text);
  // The particles and the rising text of a pickup, at `where`.
  static void PickupPop(engine::World& world, const glm::vec3& where, int points);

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
};
