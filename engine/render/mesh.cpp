/*
 * Builds triangle meshes for the basic shapes and for ribbons, and keeps the identity, version and
 * bounds the renderer relies on. Each builder adds vertices and indices without care for winding,
 * then calls OrientTriangles, which needs the normals in place, and last MarkChanged, which works
 * out the bounds. Round shapes go through Revolve, which spins a profile around Y. Builtin makes
 * each shared shape once, under a lock, and links the round ones to coarser versions.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include <glm/gtc/constants.hpp>

namespace engine {
namespace {

// Ids start at 1, and the atomic counter keeps them distinct when meshes are made on several
// threads.
std::uint64_t NextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Front faces wind counter-clockwise on screen; in a left-handed frame that means the
// cross product of the edges points away from the viewer, against the face's normal.
// Building every shape and then turning each triangle to match its normals keeps the
// builders simple and the winding right for all of them.
void OrientTriangles(Mesh& m) {
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3& a = m.positions[m.indices[t]];
    const glm::vec3& b = m.positions[m.indices[t + 1]];
    const glm::vec3& c = m.positions[m.indices[t + 2]];
    // Only the sign of the dot product matters, so the sum needs no normalizing. For the default
    // Quad the first edges (1, 0, 0) and (1, 1, 0) have the cross product (0, 0, 1); against the
    // summed normal (0, 0, -3) that gives -3, and the triangle stays as it is.
    glm::vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
    if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

// The corners must run around the outline in order, either way round; both triangles share the
// diagonal from a to c.
void AddQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

std::uint32_t AddVertex(Mesh& m, glm::vec3 p, glm::vec3 n) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// A surface of revolution around Y from a profile of (radius, y, normal in the r-y plane).
struct ProfilePoint {
  float r, y;
  glm::vec2 n;
};
// Appends to whatever the mesh already holds. The profile runs from top to bottom here, and
// neighbouring points are joined by one band of triangles.
void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, int sides) {
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  // The last vertex of a ring repeats the position of the first, so the band closes without
  // wrapping indices: 16 sides take 17 vertices.
  const int ring = sides + 1;
  for (const auto& p : profile)
    for (int s = 0; s <= sides; ++s) {
      float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(sides);
      float ca = std::cos(a), sa = std::sin(a);
      AddVertex(m, {p.r * ca, p.y, p.r * sa}, glm::normalize(glm::vec3(p.n.x * ca, p.n.y, p.n.x * sa)));
    }
  for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    for (int s = 0; s < sides; ++s) {
      // a and b lie on ring i, d and c below them on ring i + 1. With 16 sides, base 0, i = 1 and
      // s = 0 they are 17, 18, 34 and 35.
      auto a = base + static_cast<std::uint32_t>(i * ring + s);
      auto b = a + 1, c = a + 1 + ring, d = a + ring;
      // At a pole the whole ring falls on one point, so one half of the quad would have no area
      // and is left out. The test has a tolerance because the sine of pi in float is not exactly
      // zero.
      if (profile[i].r < 1e-6f) m.indices.insert(m.indices.end(), {a, c, d});
      else if (profile[i + 1].r < 1e-6f) m.indices.insert(m.indices.end(), {a, b, c});
      else AddQuad(m, a, b, c, d);
    }
}

// The disc gets rim vertices of its own with a flat normal, so the edge to a side wall stays
// sharp. The sign of ny decides which way OrientTriangles makes it face.
void Disc(Mesh& m, float radius, float y, float ny, int sides) {
  auto centre = AddVertex(m, {0, y, 0}, {0, ny, 0});
  auto first = static_cast<std::uint32_t>(m.positions.size());
  for (int s = 0; s <= sides; ++s) {
    float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(sides);
    AddVertex(m, {radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0});
  }
  for (int s = 0; s < sides; ++s) m.indices.insert(m.indices.end(), {centre, first + s, first + s + 1});
}

// A shape with two coarser versions, switched to where the facets of the finer one would
// stand less than a pixel off its round silhouette: below 32 and below 12 pixels across
// the round part, measured along `roundAxes` (a stretched spike by its width, a flattened
// one by its widest round axis).
std::shared_ptr<Mesh> WithLowDetail(Mesh full, Mesh low, Mesh lowest, std::uint8_t roundAxes) {
  // Linked from the coarsest up, since each mesh points to the next coarser one. The last has no
  // lowDetail, which ends the chain.
  auto l2 = std::make_shared<Mesh>(std::move(lowest));
  l2->roundAxes = roundAxes;
  auto l1 = std::make_shared<Mesh>(std::move(low));
  l1->lowDetail = l2;
  l1->lowDetailBelowPixels = 12.0f;
  l1->roundAxes = roundAxes;
  auto l0 = std::make_shared<Mesh>(std::move(full));
  l0->lowDetail = l1;
  l0->lowDetailBelowPixels = 32.0f;
  l0->roundAxes = roundAxes;
  return l0;
}

constexpr std::uint8_t kAxesXYZ = 1 | 2 | 4, kAxesXZ = 1 | 4;

}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}
// A copy is a mesh of its own to GPU caches: it gets a new id and its version starts again at 1.
// The bounds are copied, so they need no new pass.
Mesh::Mesh(const Mesh& o)
    : positions(o.positions), normals(o.normals), colors(o.colors), indices(o.indices), lowDetail(o.lowDetail),
      lowDetailBelowPixels(o.lowDetailBelowPixels), roundAxes(o.roundAxes), id_(NextMeshId()),
      min_(o.min_), max_(o.max_) {}
// Keeps this mesh's id and raises its version, so a cache keyed by id sees changed data. The
// defaulted move assignment differs: it takes over the id and version of its source.
Mesh& Mesh::operator=(const Mesh& o) {
  positions = o.positions;
  normals = o.normals;
  colors = o.colors;
  indices = o.indices;
  lowDetail = o.lowDetail;
  lowDetailBelowPixels = o.lowDetailBelowPixels;
  roundAxes = o.roundAxes;
  MarkChanged();
  return *this;
}

void Mesh::MarkChanged() {
  // Raised before the early return, so emptying a mesh counts as a change too.
  ++version_;
  if (positions.empty()) {
    min_ = max_ = glm::vec3(0.0f);
    return;
  }
  min_ = max_ = positions[0];
  for (auto& p : positions) {
    min_ = glm::min(min_, p);
    max_ = glm::max(max_, p);
  }
}

// The lock is held while a shape is built, so two threads asking for the same one get the same
// mesh. The cache keeps it until the program ends.
std::shared_ptr<const Mesh> Mesh::Builtin(MeshShape shape) {
  static std::mutex mutex;
  static std::map<MeshShape, std::shared_ptr<const Mesh>> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(shape); it != cache.end()) return it->second;
  std::shared_ptr<Mesh> made;
  switch (shape) {
    case MeshShape::None: return nullptr;
    case MeshShape::Box: made = std::make_shared<Mesh>(Box()); break;
    case MeshShape::Sphere:
      // By triangles the three versions are 352, 120 and 36: two per side for each latitude band,
      // but one in the two bands at the poles.
      made = WithLowDetail(Sphere(), Sphere(0.5f, 10, 7), Sphere(0.5f, 6, 4), kAxesXYZ);
      break;
    case MeshShape::Capsule:
      made = WithLowDetail(Capsule(), Capsule(0.5f, 2.0f, 10, 2), Capsule(0.5f, 2.0f, 6, 1), kAxesXZ);
      break;
    case MeshShape::Cylinder:
      made = WithLowDetail(Cylinder(), Cylinder(0.5f, 2.0f, 10), Cylinder(0.5f, 2.0f, 6), kAxesXZ);
      break;
    case MeshShape::Lens:
      // A flattened sphere's normal turns from up to sideways only within the last few
      // per cent of its radius: rings there keep its shading, none are spent on its flat top.
      made = WithLowDetail(SphereRings(0.5f, 16, {75, 90, 105}), SphereRings(0.5f, 10, {75, 90, 105}),
                           SphereRings(0.5f, 6, {90}), kAxesXZ);
      break;
    case MeshShape::Plane: made = std::make_shared<Mesh>(Plane()); break;
    case MeshShape::Quad: made = std::make_shared<Mesh>(Quad()); break;
  }
  cache[shape] = made;
  return made;
}

// Each face has four vertices of its own, 24 in all, so normals are not shared across edges. For
// size (2, 4, 6) the +X face has its centre at (1, 0, 0) and corners at (1, ±2, ±3).
Mesh Mesh::Box(glm::vec3 size) {
  Mesh m;
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {1.0f, -1.0f}) {
      glm::vec3 n = axes[a] * sign;
      glm::vec3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      glm::vec3 c = n * h;
      glm::vec3 du = u * h, dv = v * h;
      auto i0 = AddVertex(m, c - du - dv, n);
      auto i1 = AddVertex(m, c + du - dv, n);
      auto i2 = AddVertex(m, c + du + dv, n);
      auto i3 = AddVertex(m, c - du + dv, n);
      AddQuad(m, i0, i1, i2, i3);
    }
  // Opposite faces use the same u and v, so they start with the same winding; the three positive
  // faces are turned here.
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Sphere(float radius, int longitude, int latitude) {
  Mesh m;
  // Three sides and two bands are the least that still enclose a volume.
  longitude = std::max(longitude, 3);
  latitude = std::max(latitude, 2);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= latitude; ++i) {
    float t = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(latitude);  // 0 at the top
    float s = std::sin(t), c = std::cos(t);
    profile.push_back({radius * s, radius * c, {s, c}});
  }
  Revolve(m, profile, longitude);
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

// With the poles added, the angles 75, 90 and 105 make five rings; 16 sides then give 16 + 32 + 32
// + 16 = 96 triangles. The angles are used in the order given, not sorted.
Mesh Mesh::SphereRings(float radius, int longitude, const std::vector<float>& ringDegrees) {
  Mesh m;
  std::vector<ProfilePoint> profile;
  auto add = [&](float t) {
    const float s = std::sin(t), c = std::cos(t);
    profile.push_back({radius * s, radius * c, {s, c}});
  };
  add(0.0f);
  for (float d : ringDegrees)
    if (d > 0.0f && d < 180.0f) add(glm::radians(d));
  add(glm::pi<float>());
  Revolve(m, profile, std::max(longitude, 3));
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Capsule(float radius, float height, int longitude, int capRings) {
  Mesh m;
  longitude = std::max(longitude, 3);
  capRings = std::max(capRings, 1);
  // Half the straight part, 0.5 at the default size. A height below twice the radius gives 0, so
  // the result is a sphere of that radius, taller than asked.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= capRings; ++i) {
    float t = glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(t), half + radius * std::cos(t), {std::sin(t), std::cos(t)}});
  }
  // Starts again at the equator, where the upper cap ended. The band between these two rings,
  // equal in radius but `2 * half` apart, is the straight wall.
  for (int i = 0; i <= capRings; ++i) {
    float t = glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(capRings);
    profile.push_back({radius * std::sin(t), -half + radius * std::cos(t), {std::sin(t), std::cos(t)}});
  }
  Revolve(m, profile, longitude);
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Cylinder(float radius, float height, int sides) {
  Mesh m;
  sides = std::max(sides, 3);
  const float h = height * 0.5f;
  Revolve(m, {{radius, h, {1, 0}}, {radius, -h, {1, 0}}}, sides);
  Disc(m, radius, h, 1.0f, sides);
  Disc(m, radius, -h, -1.0f, sides);
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Plane(float sizeX, float sizeZ, int cellsX, int cellsZ) {
  Mesh m;
  cellsX = std::max(cellsX, 1);
  cellsZ = std::max(cellsZ, 1);
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x)
      AddVertex(m,
                {sizeX * (static_cast<float>(x) / static_cast<float>(cellsX) - 0.5f), 0.0f,
                 sizeZ * (static_cast<float>(z) / static_cast<float>(cellsZ) - 0.5f)},
                {0, 1, 0});
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) {
      // A row holds cellsX + 1 vertices. With cellsX = 2, the cell x = 1, z = 1 has a = 4 and the
      // corners 4, 5, 8, 7.
      auto a = static_cast<std::uint32_t>(z * (cellsX + 1) + x);
      AddQuad(m, a, a + 1, a + 1 + static_cast<std::uint32_t>(cellsX + 1), a + static_cast<std::uint32_t>(cellsX + 1));
    }
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Quad(float sizeX, float sizeY) {
  Mesh m;
  const glm::vec3 n(0, 0, -1);
  auto a = AddVertex(m, {-sizeX * 0.5f, -sizeY * 0.5f, 0}, n);
  auto b = AddVertex(m, {sizeX * 0.5f, -sizeY * 0.5f, 0}, n);
  auto c = AddVertex(m, {sizeX * 0.5f, sizeY * 0.5f, 0}, n);
  auto d = AddVertex(m, {-sizeX * 0.5f, sizeY * 0.5f, 0}, n);
  AddQuad(m, a, b, c, d);
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Ribbon(const std::vector<RibbonPoint>& points, const RibbonStyle& style) {
  Mesh m;
  if (points.size() < 2) {
    m.MarkChanged();
    return m;
  }
  // Above 0.5 the two edge stripes would overlap.
  const float e = std::clamp(style.edgeFraction, 0.0f, 0.5f);
  // Across the ribbon from its left edge (-0.5) to its right edge (+0.5).
  std::vector<std::pair<float, glm::vec4>> across;
  // Each colour change has two columns at the same place, so the colours meet in a hard line
  // instead of blending. A fraction of 0.1 gives -0.5, -0.4, -0.4, 0.4, 0.4, 0.5.
  if (e > 0.0f)
    across = {{-0.5f, style.edgeColor}, {-0.5f + e, style.edgeColor}, {-0.5f + e, style.color},
              {0.5f - e, style.color}, {0.5f - e, style.edgeColor}, {0.5f, style.edgeColor}};
  else
    across = {{-0.5f, style.color}, {0.5f, style.color}};
  const auto cols = static_cast<std::uint32_t>(across.size());

  // Stands in where forward is zero or parallel to up and the cross product gives no direction; it
  // carries the last good one along.
  glm::vec3 lastRight(1, 0, 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const RibbonPoint& p = points[i];
    glm::vec3 f = p.forward;
    if (glm::dot(f, f) < 1e-12f) {
      // An end point uses itself in place of the missing neighbour. Between (0, 0, 0) and (2, 0,
      // 2) the middle point gets forward (2, 0, 2), and with up +Y its right is about (0.71, 0,
      // -0.71).
      const glm::vec3& prev = points[i == 0 ? 0 : i - 1].position;
      const glm::vec3& next = points[std::min(i + 1, points.size() - 1)].position;
      f = next - prev;
    }
    glm::vec3 up = glm::dot(p.up, p.up) > 1e-12f ? glm::normalize(p.up) : glm::vec3(0, 1, 0);
    glm::vec3 right = glm::cross(up, f);  // left-handed: up x forward points right
    right = glm::dot(right, right) > 1e-12f ? glm::normalize(right) : lastRight;
    lastRight = right;
    const float w = style.width * p.width;
    for (auto& [t, color] : across) {
      AddVertex(m, p.position + right * (t * w), up);
      m.colors.push_back(color);
    }
  }
  for (std::uint32_t i = 0; i + 1 < points.size(); ++i)
    for (std::uint32_t c = 0; c + 1 < cols; ++c) {
      // Exact comparison works because both columns of a seam come from the same expression. Six
      // columns leave three quads per segment.
      if (across[c].first == across[c + 1].first) continue;  // the seam between two colour bands
      auto a = i * cols + c;
      AddQuad(m, a, a + 1, a + 1 + cols, a + cols);
    }
  OrientTriangles(m);
  m.MarkChanged();
  return m;
}

Mesh Mesh::Ribbon(const std::vector<glm::vec3>& polyline, const RibbonStyle& style) {
  std::vector<RibbonPoint> points;
  points.reserve(polyline.size());
  // Only the position is set: up stays +Y, width stays 1, and the zero forward makes the other
  // overload take it from the neighbours.
  for (auto& p : polyline) points.push_back({p});
  return Ribbon(points, style);
}

}  // namespace engine
