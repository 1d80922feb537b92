#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Mesh;
struct FontAtlas;

// Vertex layouts the plan fills and the GL backend streams as they are.
struct SpriteVertex {  // particles, trails, 3D text
  glm::vec3 position;
  glm::vec2 uv;
  std::array<std::uint8_t, 4> color;
};
struct ScreenVertex {  // pixels, origin top left
  glm::vec2 position;
  glm::vec2 uv;
};
struct SurfaceInstance {
  glm::mat4 model;
  glm::vec4 color;
};

inline std::array<std::uint8_t, 4> ToBytes(const glm::vec4& c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Indices of a mesh drawn in one call, counted in indices.
struct IndexRange {
  std::uint32_t first = 0, count = 0;
};

// One mesh in one render state: `instanceCount` instances from `firstInstance`, each over
// the ranges from `firstRange` (the whole mesh, or the runs of a long mesh in view).
struct SurfaceBatch {
  const std::shared_ptr<const Mesh>* mesh = nullptr;
  std::uint32_t firstInstance = 0, instanceCount = 0;
  std::uint32_t firstRange = 0, rangeCount = 0;
  bool doubleSided = false;
  bool lit = false;
  float depthBias = 0.0f;
};

// Sprite vertices drawn in one call: mode 0 text (with `atlas`), 1 round dots, 2 streaks,
// 3 halos (added onto what is behind, fading out in the fog; the alpha is the strength).
struct SpriteDraw {
  std::uint32_t first = 0, count = 0;
  int mode = 0;
  const FontAtlas* atlas = nullptr;
};

// The transparent pass in drawing order: runs of surface batches and single texts.
struct TransparentStep {
  enum class Kind { Surfaces, Text };
  Kind kind = Kind::Surfaces;
  std::uint32_t first = 0, count = 0;  // batches, or the index of one sprite draw
};

// A screen-space draw: a rounded rectangle, text from `atlas`, or the vignette ring.
// A text outline is `repeats` copies of `count` vertices, each drawn on its own.
struct ScreenDraw {
  enum class Kind { Rect, Text, Vignette };
  Kind kind = Kind::Rect;
  glm::vec4 color{1.0f};
  glm::vec4 rect{0.0f};  // centre and half size, for Rect
  float radius = 0.0f, softness = 1.0f;
  const FontAtlas* atlas = nullptr;
  std::uint32_t first = 0, count = 0, repeats = 1;
  bool isItem = false;  // ends one UI item (for the frame's figures)
};

// Everything one frame draws, decided before any GL call: plain data, GL-free, so it can be
// made and checked without a context. The vectors keep their capacity from frame to frame.
struct FramePlan {
  glm::ivec2 size{1};
  // The part of the target the scene and the UI are drawn in: x and y from the top left,
  // width, height. Outside it the target shows `backdrop`.
  glm::ivec4 view{0, 0, 1, 1};
  glm::vec4 backdrop{0.0f};
  glm::vec4 clear{0.0f};
  bool hasCamera = false;

  glm::mat4 viewProj{1.0f};
  glm::vec3 cameraPos{0.0f}, cameraForward{0, 0, 1};
  glm::vec3 fogColor{0.0f};
  glm::vec2 fog{1e9f, 0.0f};  // start, 1 / length
  glm::vec3 toLight{0, 1, 0}, lightColor{0.0f}, ambient{1.0f};
  glm::vec4 skyTop{0.0f}, skyHorizon{0.0f};

  std::vector<SurfaceInstance> instances;
  std::vector<IndexRange> ranges;
  std::vector<SurfaceBatch> opaque;       // near first, the backdrop last
  std::vector<SurfaceBatch> transparent;  // far first, referred to by the steps
  std::vector<TransparentStep> steps;
  std::vector<SpriteVertex> sprites;
  std::vector<SpriteDraw> texts;
  SpriteDraw streaks{0, 0, 2}, dots{0, 0, 1};  // particles and trails, after the rest
  SpriteDraw glows{0, 0, 3};  // halos of light, added last
  std::vector<ScreenVertex> screen;
  std::vector<ScreenDraw> screenDraws;  // the vignette, then the UI back to front
  // Meshes to have ready on the GPU though not all drawn this frame: every listed mesh and
  // its coarser versions, in the frames where the listing changes and now and then, so a
  // mesh coming into view (or nearer) mid-level is never uploaded then. Null-free.
  std::vector<const std::shared_ptr<const Mesh>*> keep;

  int opaqueCount = 0, transparentCount = 0, culled = 0;

  void Clear();
};

}  // namespace engine
