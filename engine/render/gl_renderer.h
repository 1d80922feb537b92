#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/gl.h"

namespace engine {

class World;
class Mesh;
struct FontAtlas;
struct GlProgram;

// What one frame drew, for tests and benchmarks.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int opaque = 0;       // mesh renderers in the opaque pass
  int transparent = 0;  // mesh renderers and texts in the transparent pass
  int culled = 0;       // mesh renderers outside the view
  int uiItems = 0;
};

// Draws a World into the current GL context's default framebuffer: opaque surfaces
// (batched by mesh, near first), the sky behind them, transparent surfaces and texts (far
// first), the vignette over the scene; then the UI over it.
// Owns every GL object it makes; it lives with the context (AppWindow) and must be
// destroyed while that context is current.
class GlRenderer {
 public:
  // Throws std::runtime_error when a shader does not build on this GL.
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render(World& world, glm::ivec2 size);
  const RenderStats& stats() const { return stats_; }

  // Screen-space drawing for the UI pass, in pixels with the origin at the top left.
  void DrawRoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color, float softness = 1.0f);
  // Draws text with its first line's baseline starting at `pen`. Returns nothing drawn
  // when no font could be loaded.
  void DrawText(std::string_view utf8, glm::vec2 pen, float pixelSize, const glm::vec4& color, float align = 0.0f,
                float outline = 0.0f, const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));
  // Text placed in a rectangle: `align` is 0..1 across (left to right) and down (top to
  // bottom), as the UI's nine alignments give it.
  void DrawTextInRect(std::string_view utf8, glm::vec2 min, glm::vec2 max, float pixelSize, const glm::vec4& color,
                      glm::vec2 align, float outline = 0.0f, const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));

 private:
  struct GpuMesh;
  struct Item;
  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint AtlasTexture(const FontAtlas& atlas);
  void DrawScene(World& world, glm::ivec2 size);
  void FindVignette(World& world, glm::ivec2 size);
  void DrawVignette(glm::ivec2 size);
  void DrawSurfaces(std::vector<Item>& items, std::size_t begin, std::size_t end);
  void DrawEffects(World& world, const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor,
                   const glm::vec2& fog);
  void DrawTexts(World& world, const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor,
                 const glm::vec2& fog, std::vector<Item>& items);
  void BeginScreenPass(glm::ivec2 size);
  void EvictUnused();

  std::unique_ptr<GlProgram> surface_, sky_, sprite_, screen_;
  GLuint fullscreenVbo_ = 0, fullscreenVao_ = 0;
  GLuint streamVbo_ = 0, streamVao_ = 0;        // 3D sprites: position, uv, colour
  GLuint screenVbo_ = 0, screenVao_ = 0;        // 2D: position, uv
  GLuint instanceVbo_ = 0;                      // per-instance model matrix and colour
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<std::uint64_t, GLuint> atlases_;
  glm::ivec2 size_{0};
  glm::vec3 cameraForward_{0, 0, 1};
  std::array<glm::vec4, 6> planes_{};  // of the current view, inside positive
  glm::vec3 cameraPos_{0.0f};
  float fogEnd_ = 0.0f;               // view depth past which everything is fog
  glm::vec4 vignette_{0.0f};  // intensity, smoothness, target width, height
  glm::vec3 vignetteColor_{0.0f};
  std::int64_t frame_ = 0;
  RenderStats stats_;
};

}  // namespace engine
