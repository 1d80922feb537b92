#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/frame_plan.h"
#include "engine/render/gl.h"

namespace engine {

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

// Draws a frame plan (FramePlanner) into the current GL context's default framebuffer:
// opaque batches, the sky behind them where nothing stands, the transparent steps, the
// particles and trails, the vignette over the scene, then the UI. It decides nothing
// about what to draw; it turns the plan into GL calls and keeps the GPU copies of meshes
// and font atlases. Owns every GL object it makes; it lives with the context (AppWindow)
// and must be destroyed while that context is current.
class GlRenderer {
 public:
  // Throws std::runtime_error when a shader does not build on this GL.
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Execute(const FramePlan& plan);
  // Debug: while on, the scene pass also counts in the stencil buffer every fragment that
  // passes the depth test (needs a window made with a stencil buffer).
  void SetCountFragments(bool on) { countFragments_ = on; }
  // The fragments shaded per pixel in the last frame drawn with counting on, read back from
  // the stencil count: it draws over that frame, so take its picture first. Negative when
  // there is no stencil buffer. Counts above 64 a pixel are taken as 64.
  double ReadFragmentsPerPixel();
  const RenderStats& stats() const { return stats_; }

  // Screen-space drawing after the plan (debug overlays), in pixels with the origin at the
  // top left. Draws nothing when no font could be loaded.
  void DrawRoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color, float softness = 1.0f);
  // Draws text with its first line's baseline starting at `pen`.
  void DrawText(std::string_view utf8, glm::vec2 pen, float pixelSize, const glm::vec4& color, float align = 0.0f,
                float outline = 0.0f, const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));
  // Text placed in a rectangle: `align` is 0..1 across (left to right) and down (top to
  // bottom), as the UI's nine alignments give it.
  void DrawTextInRect(std::string_view utf8, glm::vec2 min, glm::vec2 max, float pixelSize, const glm::vec4& color,
                      glm::vec2 align, float outline = 0.0f, const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));

 private:
  struct GpuMesh;
  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint AtlasTexture(const FontAtlas& atlas);
  void DrawScene(const FramePlan& plan);
  void BindSurface(const FramePlan& plan);
  void DrawBatches(const FramePlan& plan, const std::vector<SurfaceBatch>& batches, std::size_t begin, std::size_t end);
  void DrawSky(const FramePlan& plan);
  void DrawTransparent(const FramePlan& plan);
  void BindSprites(const FramePlan& plan);
  void DrawSprites(const SpriteDraw& draw);
  void DrawScreen(const std::vector<ScreenVertex>& vertices, const std::vector<ScreenDraw>& draws, bool additive = false);
  void FlushOverlay();
  void EvictUnused();

  std::unique_ptr<GlProgram> surface_, sky_, sprite_, screen_;
  GLuint fullscreenVbo_ = 0, fullscreenVao_ = 0;
  GLuint streamVbo_ = 0, streamVao_ = 0;  // 3D sprites: position, uv, colour
  GLuint screenVbo_ = 0, screenVao_ = 0;  // 2D: position, uv
  GLuint instanceVbo_ = 0;                // per-instance model matrix and colour
  std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
  bool countFragments_ = false;
  std::unordered_map<std::uint64_t, GLuint> atlases_;
  std::vector<std::uint32_t> indices_;  // upload scratch
  glm::ivec2 size_{1};
  std::int64_t frame_ = 0;
  RenderStats stats_;
  std::vector<ScreenVertex> overlayVertices_;
  std::vector<ScreenDraw> overlayDraws_;
};

}  // namespace engine
