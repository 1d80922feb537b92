#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The bounds expected for a builtin shape at its default size, centred on the origin.
struct ShapeCase {
  const char* name;
  Mesh mesh;
  glm::vec3 min, max;
};

// Every triangle must face the way its normals point (counter-clockwise seen from the
// front in this left-handed frame: the edge cross product points away from the viewer).
int BackwardTriangles(const Mesh& m) {
  int bad = 0;
  // Written as t + 2 < size so that an empty list gives no pass; size - 2 would wrap round to a
  // huge unsigned number.
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
    const glm::vec3 cr = glm::cross(b - a, c - a);
    // Triangles with almost no area have no usable direction and are skipped. Edges (1,0,0) and
    // (0,1,0) cross to (0,0,1); with normals of (0,0,-1) the dot product is negative and the
    // triangle is good. Only the sign counts, so the summed normals need no scaling.
    if (glm::length(cr) > 1e-7f && glm::dot(cr, n) > 0.0f) ++bad;
  }
  return bad;
}

TEST(MeshShapes, Mesh_BuiltinShapes_HaveTheirSizesOutwardNormalsAndFrontFacingTriangles) {
  const ShapeCase cases[] = {
      {"box", Mesh::Box(), glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"sphere", Mesh::Sphere(), glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"lens", *Mesh::Builtin(MeshShape::Lens), glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"capsule", Mesh::Capsule(), {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {"cylinder", Mesh::Cylinder(), {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {"plane", Mesh::Plane(), {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
      {"quad", Mesh::Quad(), {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.mesh.indices.empty());
    ASSERT_EQ(c.mesh.normals.size(), c.mesh.positions.size());
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(c.mesh.boundsMin()[k], c.min[k], 1e-4f);
      EXPECT_NEAR(c.mesh.boundsMax()[k], c.max[k], 1e-4f);
    }
    for (std::uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.positions.size());
    EXPECT_EQ(BackwardTriangles(c.mesh), 0);
    // Closed shapes: normals point away from the centre.
    if (std::string(c.name) != "plane" && std::string(c.name) != "quad")
      for (std::size_t i = 0; i < c.mesh.positions.size(); ++i)
        EXPECT_GE(glm::dot(c.mesh.positions[i], c.mesh.normals[i]), -1e-4f);
  }
}

TEST(MeshShapes, Mesh_BuiltinRoundShapes_HaveCoarserVersionsForSmallSizes) {
  for (MeshShape s : {MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Lens}) {
    auto m = Mesh::Builtin(s);
    ASSERT_TRUE(m->lowDetail) << EnumName(s);
    EXPECT_LT(m->lowDetail->triangleCount(), m->triangleCount());
    ASSERT_TRUE(m->lowDetail->lowDetail);
    EXPECT_LT(m->lowDetail->lowDetailBelowPixels, m->lowDetailBelowPixels);
  }
  EXPECT_EQ(Mesh::Builtin(MeshShape::Box), Mesh::Builtin(MeshShape::Box)) << "shared";
  EXPECT_EQ(Mesh::Builtin(MeshShape::None), nullptr);
}

// How far, as a share of its radius, the widest ring of a round mesh stands inside the
// circle through its corners: 1 - cos(pi / sides).
float FacetDepth(const Mesh& m) {
  float widest = 0.0f;
  for (const glm::vec3& p : m.positions) widest = std::max(widest, std::hypot(p.x, p.z));
  std::vector<long> angles;
  for (const glm::vec3& p : m.positions)
    if (std::hypot(p.x, p.z) > widest - 1e-4f) {
      const long a = std::lround(std::fmod(std::atan2(p.z, p.x) + 6.2831853f, 6.2831853f) * 1000.0f) % 6283;
      if (std::find(angles.begin(), angles.end(), a) == angles.end()) angles.push_back(a);
    }
  return 1.0f - std::cos(3.14159265f / static_cast<float>(angles.size()));
}

// The planner measures a round shape across its round part. Where a shape turns coarser,
// its coarser facets must stand within a pixel of its round silhouette (switched too
// early, the facets show) and more than half a pixel (switched too late, triangles are
// spent where nobody sees them).
TEST(MeshShapes, Mesh_BuiltinRoundShapes_TurnCoarserWhereTheFacetsStayWithinAPixel) {
  for (MeshShape s : {MeshShape::Sphere, MeshShape::Capsule, MeshShape::Cylinder, MeshShape::Lens}) {
    SCOPED_TRACE(EnumName(s));
    auto full = Mesh::Builtin(s);
    EXPECT_TRUE(full->roundAxes & 1) << "x runs across the round part";
    const float width = full->boundsMax().x - full->boundsMin().x;
    for (const Mesh* m = full.get(); m->lowDetail; m = m->lowDetail.get()) {
      const float pixelsPerUnit = m->lowDetailBelowPixels / width;  // just at the switch
      float widest = 0.0f;
      for (const glm::vec3& p : m->lowDetail->positions) widest = std::max(widest, std::hypot(p.x, p.z));
      const float off = widest * pixelsPerUnit * FacetDepth(*m->lowDetail);
      EXPECT_LT(off, 1.0f) << "below " << m->lowDetailBelowPixels << " pixels";
      EXPECT_GT(off, 0.5f) << "below " << m->lowDetailBelowPixels << " pixels";
    }
  }
}

// The worst angle, over the top of a mesh flattened by `scale` (x, y), between the normal
// shaded there (the scaled normals of the meridian's vertices, blended between them) and
// the true normal of the flattened sphere.
float WorstShadedNormal(const Mesh& m, glm::vec2 scale) {
  std::vector<std::pair<float, glm::vec2>> meridian;  // radius, normal in the r-y plane
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    const glm::vec3 p = m.positions[i];
    if (std::abs(p.z) < 1e-5f && p.x > -1e-5f && p.y > -1e-5f) meridian.push_back({p.x, {m.normals[i].x, m.normals[i].y}});
  }
  std::sort(meridian.begin(), meridian.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto shaded = [&](glm::vec2 n) { return glm::normalize(n / scale); };
  float worst = 0.0f;
  for (int i = 1; i < 500; ++i) {
    const float r = 0.5f * static_cast<float>(i) / 500.0f;
    std::size_t j = 0;
    while (j + 2 < meridian.size() && meridian[j + 1].first < r) ++j;
    const float t = (r - meridian[j].first) / std::max(meridian[j + 1].first - meridian[j].first, 1e-6f);
    const glm::vec2 n = glm::mix(meridian[j].second, meridian[j + 1].second, t);
    const float a = std::asin(std::min(r / 0.5f, 1.0f));
    const float cosine = glm::dot(shaded(n), shaded({std::sin(a), std::cos(a)}));
    worst = std::max(worst, glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f))));
  }
  return worst;
}

// A wing is a sphere flattened to a thirtieth of its width: the lens shades it as the full
// sphere does (its rings by the rim, where the normal turns) with far fewer triangles.
TEST(MeshShapes, Mesh_Lens_FlattenedShadesAsTheFullSphere_WithFewerTriangles) {
  const auto lens = Mesh::Builtin(MeshShape::Lens), sphere = Mesh::Builtin(MeshShape::Sphere);
  for (glm::vec2 scale : {glm::vec2(0.58f, 0.03f), glm::vec2(0.3f, 0.03f), glm::vec2(0.5f, 0.1f)}) {
    SCOPED_TRACE(scale.x / scale.y);
    EXPECT_LE(WorstShadedNormal(*lens, scale), WorstShadedNormal(*sphere, scale) + 1.0f);
  }
  EXPECT_LT(lens->triangleCount() * 3, sphere->triangleCount());
  EXPECT_EQ(lens->roundAxes & 2, 0) << "measured across its width, not its thickness";
}

TEST(MeshRibbon, Mesh_RibbonAlongACurve_IsAsWideAsAskedAcrossEachPointWithEdgeStripes) {
  std::vector<RibbonPoint> points;
  for (int i = 0; i <= 20; ++i) {
    const float a = static_cast<float>(i) * 0.1f;
    // The track starts along +Z and bends towards +X. Only the last point has a width factor of
    // 0.5, so the ribbon is 8 units wide up to there and 4 at its end.
    points.push_back({{10.0f * std::sin(a), 0.0f, 10.0f * a}, {0, 1, 0}, {}, i == 20 ? 0.5f : 1.0f});
  }
  RibbonStyle style;
  style.width = 8.0f;
  style.color = {1, 0.95f, 0.8f, 1};
  style.edgeColor = {0.95f, 0.77f, 0.42f, 1};
  style.edgeFraction = 0.1f;
  Mesh m = Mesh::Ribbon(points, style);
  // Vertices are laid out in one row per point, running from the left edge to the right edge. The
  // assert after this proves the division left no remainder, which the row indexing relies on.
  const std::size_t across = m.positions.size() / points.size();
  ASSERT_EQ(across * points.size(), m.positions.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const glm::vec3 left = m.positions[i * across], right = m.positions[i * across + across - 1];
    EXPECT_NEAR(glm::distance(left, right), 8.0f * points[i].width, 1e-3f) << "point " << i;
    EXPECT_NEAR(glm::distance((left + right) * 0.5f, points[i].position), 0.0f, 1e-3f);
    EXPECT_EQ(m.colors[i * across], style.edgeColor);
    EXPECT_GT(glm::dot(m.normals[i * across], glm::vec3(0, 1, 0)), 0.99f) << "faces up";
  }
  // Right of the direction of travel is +X at the start (the track runs along +Z there).
  EXPECT_GT(m.positions[across - 1].x, m.positions[0].x);
  EXPECT_EQ(BackwardTriangles(m), 0);
  // Three bands (edge, middle, edge) per segment, two triangles each.
  EXPECT_EQ(m.triangleCount(), (points.size() - 1) * 3 * 2);
}

TEST(MeshRibbon, Mesh_RibbonFromFewerThanTwoPoints_IsEmpty) {
  EXPECT_TRUE(Mesh::Ribbon(std::vector<glm::vec3>{}, {}).indices.empty());
  EXPECT_TRUE(Mesh::Ribbon(std::vector<glm::vec3>{{1, 2, 3}}, {}).indices.empty());
  // Repeated points give no direction there; the ribbon still comes out whole.
  Mesh m = Mesh::Ribbon(std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {});
  // The first two points coincide, so the step between them has length zero, and normalising it
  // would spread NaN into the positions.
  for (auto& p : m.positions) EXPECT_FALSE(std::isnan(p.x));
}

TEST(MeshData, Mesh_ChangedAfterEditing_GetsANewVersionAndBounds) {
  Mesh m = Mesh::Box();
  const auto v = m.version();
  for (auto& p : m.positions) p *= 2.0f;
  m.MarkChanged();
  EXPECT_GT(m.version(), v);
  // The box reached 0.5 and was doubled, so 1.0 here shows that MarkChanged worked the bounds out
  // again.
  EXPECT_NEAR(m.boundsMax().x, 1.0f, 1e-6f);
  Mesh copy = m;
  EXPECT_NE(copy.id(), m.id()) << "a copy is a mesh of its own for the GPU caches";
}

}  // namespace
}  // namespace engine
