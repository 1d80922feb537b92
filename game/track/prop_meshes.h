#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"
#include "game/levels/world_data.h"

// The set dressing's models: each kind built from a few simple shapes with vertex
// colours, in the rounded style of the track objects (no image or model files), with a
// coarser version for the distance. One mesh a kind and accent colour, shared by every
// prop that uses it, so alike props draw as one instanced batch.
namespace PropMeshes {

// The model of `kind` with `accent` for its petals, canopy or glow; standing on y = 0,
// its front toward -Z. Made once for each kind and accent.
std::shared_ptr<const engine::Mesh> Get(Base::PropKind kind, const glm::vec4& accent);

// The part of a prop that gives light (a lantern's panes): where its box stands in the
// prop (centre and size, before the prop's own scale); none for a kind without one. It is
// drawn by itself in its own colour, unshaded, with a halo around it.
struct LightPart {
  glm::vec3 centre{0.0f}, size{0.0f};
  float haloSize = 0.0f;  // across
};
const LightPart* LightOf(Base::PropKind kind);

// How tall a prop of `kind` stands (before its own scale), for the placement rules.
float Height(Base::PropKind kind);
// How far it reaches out from its centre on the ground.
float Radius(Base::PropKind kind);

}  // namespace PropMeshes
