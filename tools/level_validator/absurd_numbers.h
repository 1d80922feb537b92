#pragma once
#include <string>
#include <utility>
#include <vector>

namespace engine {
class World;
class SceneObject;
}  // namespace engine

// Numbers no level means: a ribbon kilometres wide, a percent of infinity, a scale of
// 1e30, a spline that is one point. The game would hang or draw nothing on them and the
// other checks would measure nonsense, so they are found first, each with the object.
struct AbsurdNumber {
  const engine::SceneObject* object;
  std::string message;
};
std::vector<AbsurdNumber> FindAbsurdNumbers(engine::World& world);
