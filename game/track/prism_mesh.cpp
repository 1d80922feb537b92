#include "game/track/prism_mesh.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace {
std::shared_ptr<const engine::Mesh> SharedPrism(int sides) {
  static std::map<int, std::shared_ptr<const engine::Mesh>> prisms;
  auto& mesh = prisms[sides];
  if (!mesh) mesh = std::make_shared<const engine::Mesh>(engine::Mesh::Cylinder(0.5f, 2.0f, sides));
  return mesh;
}
}  // namespace

void PrismMesh::Awake() {
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) {
    engine::Log::Warning(gameObject().Path() + ": PrismMesh needs a MeshRenderer on its object");
    return;
  }
  // A side count out of reason would be a typo; the nearest sensible prism keeps the
  // object visible.
  renderer->SetMesh(SharedPrism(std::clamp(sides, 3, 64)));
}

BEELINE_COMPONENT(PrismMesh, "PrismMesh");
