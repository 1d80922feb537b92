/*
 * Builds each prop's mesh in code and answers the size questions that prop placement asks. Get
 * looks up a cache by kind and accent and on a miss calls Make, which has Build append scaled,
 * turned and coloured basic shapes to a Builder, once at full detail and once coarser for the
 * distance. Height, Radius and LightOf don't measure the meshes: their numbers are written by hand
 * to fit the shapes in Build, so a change to a prop's shape there means checking all three.
 */
#include "game/track/prop_meshes.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

namespace PropMeshes {
namespace {
using engine::Mesh;
using Base::PropKind;

// Takes 0xRRGGBB and gives an opaque colour: 0xFFD23F becomes 255/255, 210/255, 63/255, or about
// (1.0, 0.82, 0.25).
glm::vec4 Rgb(unsigned hex) {
  return {((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, 1.0f};
}

const glm::vec4 kLeaf = Rgb(0x5FAF4A), kDarkLeaf = Rgb(0x4E9A3A), kBark = Rgb(0x8A5A3C), kStraw = Rgb(0xE6C15A),
                kWood = Rgb(0xC89B6B), kStone = Rgb(0xA9A59B), kPad = Rgb(0x4FA64A), kIron = Rgb(0x4A3A2A),
                kHoney = Rgb(0xE0B04C), kSeed = Rgb(0x5A3A1A), kReedTip = Rgb(0x7A5230), kGrass = Rgb(0x4E7F3A),
                kYellow = Rgb(0xFFD23F);

// A model under construction: parts appended with a transform and a colour.
struct Builder {
  Mesh mesh;
  void Add(const Mesh& part, const glm::mat4& at, const glm::vec4& color) {
    // Taken before any vertex is pushed: the part's own indices start at 0 and have to be shifted
    // past the vertices already here.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    // The inverse transpose keeps normals square to the surface under uneven scales, such as a
    // ball flattened into a leaf. It needs every scale in the transform to be non-zero.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(at)));
    for (std::size_t i = 0; i < part.positions.size(); ++i) {
      mesh.positions.push_back(glm::vec3(at * glm::vec4(part.positions[i], 1.0f)));
      // A part with fewer normals than positions gets straight up for the rest, so the arrays of
      // the mesh stay equally long.
      const glm::vec3 n = i < part.normals.size() ? normalMatrix * part.normals[i] : glm::vec3(0, 1, 0);
      mesh.normals.push_back(glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0));
      mesh.colors.push_back(color);
    }
    for (std::uint32_t index : part.indices) mesh.indices.push_back(base + index);
  }
};

// Applied to a point from the last step to the first: scale, turn about Z, then X, then Y, then
// move. So scale is along the part's own axes, before any turn.
glm::mat4 At(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f), glm::vec3 degrees = glm::vec3(0.0f)) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
  m = glm::rotate(m, glm::radians(degrees.y), {0, 1, 0});
  m = glm::rotate(m, glm::radians(degrees.x), {1, 0, 0});
  m = glm::rotate(m, glm::radians(degrees.z), {0, 0, 1});
  return glm::scale(m, scale);
}

// The shapes at a level of detail: 0 near, 1 far.
struct Shapes {
  // Rod and disc are 2 tall, so their Y scale is half the wanted height, while ball and box take
  // the full size. The daisy's stem, scaled 0.4 and centred at 0.4, runs from y = 0 to 0.8.
  Mesh ball, rod, disc, box;
  explicit Shapes(int detail)
      : ball(detail == 0 ? Mesh::Sphere(0.5f, 10, 7) : Mesh::Sphere(0.5f, 6, 4)),
        rod(Mesh::Cylinder(0.5f, 2.0f, detail == 0 ? 8 : 4)),  // 1 wide, 2 tall, centred
        disc(Mesh::Cylinder(0.5f, 2.0f, detail == 0 ? 12 : 6)),
        box(Mesh::Box()) {}
};

// Parts under a detail == 0 test are small ones left out of the far model; the big shapes stay in
// both, so the outline changes little at the switch.
void Build(Builder& b, const Shapes& s, PropKind kind, const glm::vec4& accent, int detail) {
  switch (kind) {
    case PropKind::Clover:
      for (int i = 0; i < 3; ++i) {
        const float a = glm::radians(120.0f * i);
        b.Add(s.ball, At({0.22f * std::cos(a), 0.12f, 0.22f * std::sin(a)}, {0.42f, 0.18f, 0.42f}), kLeaf);
      }
      if (detail == 0) b.Add(s.ball, At({0, 0.3f, 0}, glm::vec3(0.18f)), accent);
      break;
    case PropKind::Daisy:
      b.Add(s.rod, At({0, 0.4f, 0}, {0.08f, 0.4f, 0.08f}), kDarkLeaf);
      b.Add(s.disc, At({0, 0.82f, 0}, {0.62f, 0.03f, 0.62f}), accent);
      b.Add(s.ball, At({0, 0.86f, 0}, {0.22f, 0.1f, 0.22f}), kYellow);
      break;
    case PropKind::Bush:
      b.Add(s.ball, At({0, 0.55f, 0}, {1.5f, 1.1f, 1.4f}), kDarkLeaf);
      b.Add(s.ball, At({0.55f, 0.45f, 0.1f}, {1.0f, 0.85f, 1.0f}), kLeaf);
      b.Add(s.ball, At({-0.5f, 0.42f, -0.15f}, {0.95f, 0.8f, 0.9f}), kLeaf);
      break;
    case PropKind::BlossomTree:
      b.Add(s.rod, At({0, 1.1f, 0}, {0.36f, 1.1f, 0.36f}), kBark);
      b.Add(s.ball, At({0, 2.9f, 0}, {2.6f, 2.0f, 2.6f}), accent);
      b.Add(s.ball, At({0.9f, 2.5f, 0.3f}, {1.6f, 1.4f, 1.6f}), accent);
      b.Add(s.ball, At({-0.8f, 2.6f, -0.4f}, {1.7f, 1.4f, 1.6f}), accent);
      break;
    case PropKind::Petals:
      for (int i = 0; i < (detail == 0 ? 5 : 3); ++i) {
        // i % 3 sets the petals at three distances from the middle, 0.25, 0.43 and 0.61, so they
        // look scattered and not ringed.
        const float a = glm::radians(72.0f * i + 20.0f), r = 0.25f + 0.18f * (i % 3);
        b.Add(s.disc, At({r * std::cos(a), 0.02f, r * std::sin(a)}, {0.26f, 0.01f, 0.18f}, {0, 40.0f * i, 0}), accent);
      }
      break;
    case PropKind::Sunflower:
      b.Add(s.rod, At({0, 1.4f, 0}, {0.14f, 1.4f, 0.14f}), kDarkLeaf);
      b.Add(s.ball, At({0.22f, 1.3f, 0}, {0.5f, 0.12f, 0.26f}, {0, 0, 25}), kLeaf);
      b.Add(s.disc, At({0, 2.95f, -0.05f}, {1.3f, 0.05f, 1.3f}, {70, 0, 0}), accent);
      // Sits 0.05 nearer the front (-Z) than the petal disc of the same tilt, so the seeds stand
      // out of it instead of being buried inside.
      b.Add(s.disc, At({0, 2.95f, -0.1f}, {0.6f, 0.05f, 0.6f}, {70, 0, 0}), kSeed);
      break;
    case PropKind::HayBale:
      // Turned 90 degrees about Z the cylinder lies along X, 1.5 long; its radius of 0.6 equals
      // its centre height, so it rests on the ground.
      b.Add(s.disc, At({0, 0.6f, 0}, {1.2f, 0.75f, 1.2f}, {0, 0, 90}), kStraw);
      break;
    case PropKind::Fence:
      for (float x : {-1.4f, 0.0f, 1.4f})
        if (detail == 0 || x != 0.0f) b.Add(s.box, At({x, 0.5f, 0}, {0.16f, 1.0f, 0.16f}), kWood);
      b.Add(s.box, At({0, 0.72f, 0}, {3.0f, 0.12f, 0.08f}), kWood);
      if (detail == 0) b.Add(s.box, At({0, 0.38f, 0}, {3.0f, 0.12f, 0.08f}), kWood);
      break;
    case PropKind::Reed:
      for (int i = 0; i < (detail == 0 ? 4 : 2); ++i) {
        // Odd stems are taller and stand 0.1 further back: heights go 1.6, 1.85, 1.6, 1.85.
        const float x = 0.18f * (i - 1.5f), h = 1.6f + 0.25f * (i % 2);
        b.Add(s.rod, At({x, h * 0.5f, 0.1f * (i % 2)}, {0.06f, h * 0.5f, 0.06f}, {0, 0, 4.0f * (i - 1.5f)}), kGrass);
        b.Add(s.rod, At({x + 0.02f * (i - 1.5f), h, 0.1f * (i % 2)}, {0.12f, 0.22f, 0.12f}), kReedTip);
      }
      break;
    case PropKind::LilyPad:
      b.Add(s.disc, At({0, 0.02f, 0}, {1.8f, 0.02f, 1.8f}), kPad);
      if (detail == 0) b.Add(s.ball, At({0.3f, 0.15f, 0.2f}, {0.35f, 0.25f, 0.35f}), accent);
      break;
    case PropKind::Stone:
      b.Add(s.ball, At({0, 0.25f, 0}, {1.3f, 0.55f, 1.0f}), kStone);
      if (detail == 0) b.Add(s.ball, At({0.55f, 0.15f, 0.3f}, {0.6f, 0.3f, 0.5f}), kStone);
      break;
    case PropKind::Lantern:  // the panes are its light part, drawn apart
      b.Add(s.rod, At({0, 1.0f, 0}, {0.12f, 1.0f, 0.12f}), kIron);
      b.Add(s.box, At({0, 1.88f, 0}, {0.46f, 0.06f, 0.46f}), kIron);
      b.Add(s.box, At({0, 2.45f, 0}, {0.5f, 0.08f, 0.5f}), kIron);
      break;
    case PropKind::Hive:
      b.Add(s.ball, At({0, 0.45f, 0}, {1.3f, 0.9f, 1.3f}), kHoney);
      b.Add(s.ball, At({0, 0.95f, 0}, {1.0f, 0.7f, 1.0f}), kHoney);
      b.Add(s.ball, At({0, 1.35f, 0}, {0.6f, 0.45f, 0.6f}), kHoney);
      if (detail == 0) b.Add(s.ball, At({0, 0.35f, -0.58f}, {0.3f, 0.24f, 0.1f}), kIron);
      break;
    case PropKind::TallGrass:
      for (int i = 0; i < (detail == 0 ? 5 : 3); ++i) {
        const float x = 0.16f * (i - 2.0f), h = 1.1f + 0.2f * (i % 3);
        b.Add(s.box, At({x, h * 0.5f, 0}, {0.06f, h, 0.14f}, {0, 15.0f * i, 7.0f * (i - 2.0f)}), kGrass);
      }
      break;
  }
}

// Calls itself once for the far model; detail 1 skips that branch, which ends the recursion.
std::shared_ptr<const Mesh> Make(PropKind kind, const glm::vec4& accent, int detail) {
  const Shapes shapes(detail);
  Builder b;
  Build(b, shapes, kind, accent, detail);
  b.mesh.MarkChanged();
  if (detail == 0) {
    // Attached before the mesh is moved into its shared const form, after which it can no longer
    // be set.
    b.mesh.lowDetail = Make(kind, accent, 1);
    b.mesh.lowDetailBelowPixels = 40.0f;
  }
  return std::make_shared<const Mesh>(std::move(b.mesh));
}
}  // namespace

std::shared_ptr<const engine::Mesh> Get(Base::PropKind kind, const glm::vec4& accent) {
  static std::map<std::tuple<int, float, float, float>, std::shared_ptr<const engine::Mesh>> made;
  // A reference into the map, so the assignment below fills the cache itself. Alpha is not in the
  // key: accents differing only there share the mesh made first.
  auto& mesh = made[{static_cast<int>(kind), accent.r, accent.g, accent.b}];
  if (!mesh) mesh = Make(kind, accent, 0);
  return mesh;
}

const LightPart* LightOf(Base::PropKind kind) {
  // Fits between the two iron plates in Build: the box spans y = 1.9 to 2.4, the plates' facing
  // sides are at 1.91 and 2.41. Being static, it stays valid for callers, who don't own it.
  static const LightPart lantern{{0.0f, 2.15f, 0.0f}, {0.4f, 0.5f, 0.4f}, 2.6f};
  return kind == PropKind::Lantern ? &lantern : nullptr;
}

// PlaceDressing multiplies this by the prop's scale to decide whether it could block the view. The
// blossom tree's 3.9 is its top ball's centre, 2.9, plus half its height of 2.0.
float Height(Base::PropKind kind) {
  switch (kind) {
    case PropKind::Clover: return 0.35f;
    case PropKind::Daisy: return 0.9f;
    case PropKind::Bush: return 1.2f;
    case PropKind::BlossomTree: return 3.9f;
    case PropKind::Petals: return 0.05f;
    case PropKind::Sunflower: return 3.6f;
    case PropKind::HayBale: return 1.2f;
    case PropKind::Fence: return 1.0f;
    case PropKind::Reed: return 2.1f;
    case PropKind::LilyPad: return 0.3f;
    case PropKind::Stone: return 0.55f;
    case PropKind::Lantern: return 2.5f;
    case PropKind::Hive: return 1.6f;
    case PropKind::TallGrass: return 1.5f;
  }
  // Reached only by a value outside the kinds listed above.
  return 1.0f;
}

// PlaceDressing scales this too and drops a prop whose reach would cross the kept-free edge of the
// track. A fence's rail is 3.0 long, so it reaches 1.5 to each side, and 1.6 leaves a little over.
float Radius(Base::PropKind kind) {
  switch (kind) {
    case PropKind::BlossomTree: return 1.8f;
    case PropKind::Fence: return 1.6f;
    case PropKind::Bush: return 1.1f;
    case PropKind::LilyPad: return 0.9f;
    case PropKind::Sunflower: return 0.7f;
    case PropKind::HayBale: return 0.8f;
    case PropKind::Stone: return 0.9f;
    default: return 0.5f;
  }
}

}  // namespace PropMeshes
