#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/enum_names.h"

namespace engine {

// The built-in shapes, at the sizes authors expect: Box 1 x 1 x 1, Sphere diameter 1,
// Capsule and Cylinder 1 wide and 2 tall (along Y), Plane 10 x 10 facing up, Quad 1 x 1
// facing -Z (towards a camera that looks along +Z), Lens diameter 1 (a sphere meant to be
// flattened along Y, a wing: its rings of latitude lie by the rim, where a flattened sphere
// turns, and its top and bottom are all but flat). All centred on the origin.
BEELINE_ENUM(MeshShape, int, None, Box, Sphere, Capsule, Cylinder, Plane, Quad, Lens)

// One point of a ribbon: where it runs, which way is up there, and a width factor.
// Forward is taken from the neighbouring points when left at zero.
struct RibbonPoint {
  glm::vec3 position{0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 forward{0.0f};
  float width = 1.0f;
};

struct RibbonStyle {
  float width = 1.0f;              // full width across, times each point's width factor
  glm::vec4 color{1.0f};           // vertex colour of the middle band
  glm::vec4 edgeColor{1.0f};       // vertex colour of the two edge stripes
  float edgeFraction = 0.0f;       // share of the width each edge stripe takes (0 = none)
};

// Triangle mesh data, free of any graphics API: the renderer uploads it and uploads it
// again whenever `version()` changes. Triangles wind counter-clockwise seen from their
// front side, in this engine's left-handed frame.
class Mesh {
 public:
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;  // per vertex, multiplied with the material colour; empty = white
  std::vector<std::uint32_t> indices;
  // A coarser version, drawn instead while the mesh covers only a few pixels on screen
  // (an eye of a distant bee needs no 400 triangles).
  // It may have a coarser version of its own for even smaller sizes.
  std::shared_ptr<const Mesh> lowDetail;
  float lowDetailBelowPixels = 32.0f;  // on-screen size, measured as `roundAxes` says
  // For a round shape, the mesh's own axes that run across its round part (bits 1, 2, 4:
  // x, y, z): the switch is then measured by the widest of them as scaled on screen (a
  // spike by its round width, not by its length). 0: by the diagonal of the scaled bounds.
  // The first mesh's measure holds for its whole chain of coarser versions.
  std::uint8_t roundAxes = 0;

  // Call after changing the arrays, so the renderer re-uploads them.
  void MarkChanged();
  std::uint64_t version() const { return version_; }
  std::uint64_t id() const { return id_; }  // unique per mesh object, for GPU caches
  glm::vec3 boundsMin() const { return min_; }
  glm::vec3 boundsMax() const { return max_; }
  std::size_t triangleCount() const { return indices.size() / 3; }

  // Built-in shapes are shared and never change.
  static std::shared_ptr<const Mesh> Builtin(MeshShape shape);

  static Mesh Box(glm::vec3 size = glm::vec3(1.0f));
  static Mesh Sphere(float radius = 0.5f, int longitude = 16, int latitude = 12);
  // A sphere with rings of latitude only at these angles from the top (degrees, rising,
  // between 0 and 180), the poles added.
  static Mesh SphereRings(float radius, int longitude, const std::vector<float>& ringDegrees);
  static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int longitude = 16, int capRings = 4);
  static Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int sides = 16);
  static Mesh Plane(float sizeX = 10.0f, float sizeZ = 10.0f, int cellsX = 1, int cellsZ = 1);
  static Mesh Quad(float sizeX = 1.0f, float sizeY = 1.0f);
  // A flat strip along the points (a track along a spline): its up side faces each
  // point's up. Fewer than two points give an empty mesh.
  static Mesh Ribbon(const std::vector<RibbonPoint>& points, const RibbonStyle& style);
  static Mesh Ribbon(const std::vector<glm::vec3>& polyline, const RibbonStyle& style);

  Mesh();
  Mesh(const Mesh&);
  Mesh& operator=(const Mesh&);
  Mesh(Mesh&&) noexcept = default;
  Mesh& operator=(Mesh&&) noexcept = default;

 private:
  std::uint64_t id_;
  std::uint64_t version_ = 1;
  glm::vec3 min_{0.0f}, max_{0.0f};
};

}  // namespace engine
