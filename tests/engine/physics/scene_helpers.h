#pragma once
// Small scenes for the physics tests: a real World stepped by its simulated clock.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

constexpr float kStep = 0.02f;  // one physics step per Tick

// Records the trigger contacts its object receives; `react` runs inside the callback.
class TriggerLog : public engine::Component {
 public:
  std::vector<std::string> others;
  std::function<void(engine::Collider&)> react;
  void OnTriggerEnter(engine::Collider& other) override {
    others.push_back(other.gameObject().name());
    if (react) react(other);
  }
};

inline engine::SceneObject& MakeBox(engine::World& world, const std::string& name, const glm::vec3& position,
                                    const glm::vec3& size, bool trigger) {
  auto& o = world.CreateObject(name);
  o.transform().SetPosition(position);
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.SetSize(size);
  box.SetIsTrigger(trigger);
  return o;
}

// The shape of the game's player: a small trigger ball carried by a kinematic body.
inline engine::SceneObject& MakeMover(engine::World& world, const std::string& name, const glm::vec3& position,
                                      bool withBody = true) {
  auto& o = world.CreateObject(name);
  o.transform().SetPosition(position);
  auto& ball = o.AddComponent<engine::SphereCollider>();
  ball.SetRadius(0.4f);
  ball.SetIsTrigger(true);
  if (withBody) o.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
  return o;
}

// Moves `o` along +Z (or back) in steps of `stride`, one Tick each, from `from` to `to`.
inline void Sweep(engine::World& world, engine::SceneObject& o, float from, float to, float stride = 0.25f) {
  const float dir = to > from ? 1.0f : -1.0f;
  for (float z = from; dir * (to - z) >= 0.0f; z += dir * stride) {
    glm::vec3 p = o.transform().position();
    o.transform().SetPosition({p.x, p.y, z});
    world.Tick(kStep);
  }
}

inline void Ticks(engine::World& world, int ticks) {
  for (int i = 0; i < ticks; ++i) world.Tick(kStep);
}

}  // namespace physics_test
