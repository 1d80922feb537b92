#pragma once
#include <glm/glm.hpp>

#include "engine/core/random.h"

// Uniform random points inside the unit circle and sphere, from the game's seeded stream.
namespace random_points {

inline glm::vec2 InsideUnitCircle() {
  for (;;) {
    glm::vec2 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

inline glm::vec3 InsideUnitSphere() {
  for (;;) {
    glm::vec3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace random_points
