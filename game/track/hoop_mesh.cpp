/*
 * Builds torus meshes for MeshRenderers. Awake bounds the authored sizes and asks a cache for that
 * pair. The cache builds a fine mesh with a coarse one attached on the first request, and later
 * requests share it.
 */
#include "game/track/hoop_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;

engine::Mesh Hoop(float radius, float tube, int segments, int sides) {
  engine::Mesh m;
  // Both loops run one step past the end, so the seam vertices are doubled and the index grid
  // never wraps: 40 by 10 gives 41 * 11 = 451 vertices.
  for (int i = 0; i <= segments; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 out(std::cos(a), std::sin(a), 0.0f);
    for (int j = 0; j <= sides; ++j) {
      const float b = kTwoPi * static_cast<float>(j) / static_cast<float>(sides);
      const glm::vec3 n = out * std::cos(b) + glm::vec3(0.0f, 0.0f, std::sin(b));
      m.positions.push_back(out * radius + n * tube);
      m.normals.push_back(n);
    }
  }
  const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (sides + 1) + j); };
  for (int i = 0; i < segments; ++i)
    for (int j = 0; j < sides; ++j)
      for (std::uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
        m.indices.push_back(v);
  m.MarkChanged();
  return m;
}

std::shared_ptr<const engine::Mesh> SharedHoop(float radius, float tube) {
  // Entries are never erased, so each size used stays in memory until the process ends. A NaN
  // would break the key ordering; Awake filters it out.
  static std::map<std::pair<float, float>, std::shared_ptr<const engine::Mesh>> hoops;
  auto& mesh = hoops[{radius, tube}];
  if (!mesh) {
    auto full = std::make_shared<engine::Mesh>(Hoop(radius, tube, 40, 10));
    // Far off a hoop is a few pixels: a coarse one reads the same.
    full->lowDetail = std::make_shared<const engine::Mesh>(Hoop(radius, tube, 14, 4));
    mesh = std::move(full);
  }
  return mesh;
}
}  // namespace

void HoopMesh::Awake() {
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) {
    engine::Log::Warning(gameObject().Path() + ": HoopMesh needs a MeshRenderer on its object");
    return;
  }
  // Sizes out of reason would be a typo; the nearest sensible hoop keeps it visible.
  const float r = std::isfinite(radius) ? std::clamp(radius, 0.05f, 50.0f) : 1.0f;
  // The lower bound 0.01 stays below r, which is at least 0.05, as std::clamp requires.
  const float t = std::isfinite(tube) ? std::clamp(tube, 0.01f, r) : 0.1f;
  renderer->SetMesh(SharedHoop(r, t));
}

BEELINE_COMPONENT(HoopMesh, "HoopMesh");
