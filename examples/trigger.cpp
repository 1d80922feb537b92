// A trigger: a collider marked as a trigger reports, to every component on its object and
// on the object that entered it, the moment they begin to touch. One of the two needs a
// rigid body (here a kinematic one: moved by the code, not by forces).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "examples/check.h"

namespace {
// Counts what flies through its object.
class Gate : public engine::Component {
 public:
  std::vector<std::string> passed;
  void OnTriggerEnter(engine::Collider& other) override {
    passed.push_back(other.gameObject().name());
    std::printf("%s flew through %s at t=%.2f s\n", other.gameObject().name().c_str(), gameObject().name().c_str(),
                engine::Time::time);
  }
};
}  // namespace

int main() {
  engine::World world;

  // A honey wall across the track at z = 10: a thin box, a trigger, with a Gate on it.
  auto& wall = world.CreateObject("Wall");
  wall.transform().SetPosition({0, 0, 10});
  auto& box = wall.AddComponent<engine::BoxCollider>();
  box.SetSize({6, 4, 0.5f});
  box.SetIsTrigger(true);
  auto& gate = wall.AddComponent<Gate>();

  // The bee: a small trigger ball on a kinematic body.
  auto& bee = world.CreateObject("Bee");
  auto& ball = bee.AddComponent<engine::SphereCollider>();
  ball.SetRadius(0.4f);
  ball.SetIsTrigger(true);
  bee.AddComponent<engine::Rigidbody>().SetIsKinematic(true);

  // Fly from z = 0 to z = 20 at 10 units a second.
  const float dt = 1.0f / 50.0f;
  for (int frame = 0; frame <= 100; ++frame) {
    bee.transform().SetPosition({0, 0, frame * dt * 10.0f});
    world.Tick(dt);
  }
  Check(gate.passed == std::vector<std::string>{"Bee"}, "the bee entered the wall once");

  // A trigger switched off feels nothing; back on, it feels the next pass.
  box.SetEnabled(false);
  for (int frame = 100; frame >= 0; --frame) {
    bee.transform().SetPosition({0, 0, frame * dt * 10.0f});
    world.Tick(dt);
  }
  Check(gate.passed.size() == 1, "a disabled trigger hears nothing");
  return 0;
}
