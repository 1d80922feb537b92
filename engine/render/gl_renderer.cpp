/*
 * Sets up the renderer's long-lived GL objects, keeps GPU copies of meshes and font atlases, and
 * runs a frame. Execute advances frame_, uploads the meshes the plan wants kept, clears and clips,
 * then hands over to DrawScene and DrawScreen. Upload and AtlasTexture fill their caches on first
 * use; a mesh is sent again when its version differs, while an atlas texture stays until the
 * renderer is destroyed. frame_ is also the clock by which EvictUnused measures a mesh's age.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/font.h"
#include "engine/render/gl_objects.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_layout.h"
#include "engine/render/shaders.h"

namespace engine {

namespace {

// The interleaved layout of a mesh's vertex buffer. Upload describes it as attributes 0 to 2;
// DrawBatches puts the per-instance data in 3 to 7, so a new field here must not take those.
struct SurfaceVertex {
  glm::vec3 position;
  glm::vec3 normal;
  std::array<std::uint8_t, 4> color;
};

// Describes one attribute of the bound vertex array. The pointer call also records the buffer
// bound to GL_ARRAY_BUFFER, so both must be bound first.
void Attribute(GLuint index, GLint size, GLenum type, GLboolean normalise, std::size_t stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, type, normalise, static_cast<GLsizei>(stride), reinterpret_cast<void*>(offset));
}

std::unique_ptr<GlProgram> Build(const char* vs, const char* fs, const char* what) {
  auto p = gl::BuildProgram(vs, fs);
  if (!p) throw std::runtime_error(std::string("renderer: the ") + what + " shader does not build: " + p.error());
  return std::make_unique<GlProgram>(*p);
}

}  // namespace

GlRenderer::GlRenderer() {
  surface_ = Build(shaders::kSurfaceVertex, shaders::kSurfaceFragment, "surface");
  sky_ = Build(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
  sprite_ = Build(shaders::kSpriteVertex, shaders::kSpriteFragment, "sprite");
  screen_ = Build(shaders::kScreenVertex, shaders::kScreenFragment, "screen");

  // One triangle covers the whole screen: its corners reach 3 in clip space, so the square from -1
  // to 1 lies inside it without a diagonal seam.
  const float tri[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
  glGenVertexArrays(1, &fullscreenVao_);
  glGenBuffers(1, &fullscreenVbo_);
  glBindVertexArray(fullscreenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fullscreenVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(tri), tri, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

  glGenVertexArrays(1, &streamVao_);
  glGenBuffers(1, &streamVbo_);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), offsetof(SpriteVertex, position));
  Attribute(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), offsetof(SpriteVertex, uv));
  // Normalised, so a byte of 255 reaches the shader as 1.0.
  Attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), offsetof(SpriteVertex, color));

  // No attributes are set for this buffer here: DrawBatches points each mesh's vertex array at it.
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &screenVao_);
  glGenBuffers(1, &screenVbo_);
  glBindVertexArray(screenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
  Attribute(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), offsetof(ScreenVertex, position));
  Attribute(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), offsetof(ScreenVertex, uv));
  glBindVertexArray(0);
}

// The programs are deleted by their unique_ptrs after this body has run, so the context must stay
// current until the members are gone too.
GlRenderer::~GlRenderer() {
  meshes_.clear();
  for (auto& [id, tex] : atlases_) glDeleteTextures(1, &tex);
  glDeleteBuffers(1, &fullscreenVbo_);
  glDeleteVertexArrays(1, &fullscreenVao_);
  glDeleteBuffers(1, &streamVbo_);
  glDeleteVertexArrays(1, &streamVao_);
  glDeleteBuffers(1, &screenVbo_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &screenVao_);
}

// Returns the GPU copy of a mesh, made or refreshed as needed. meshes_ owns it, so the pointer is
// good until EvictUnused drops the entry.
GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto& slot = meshes_[mesh->id()];
  if (!slot) {
    slot = std::make_unique<GpuMesh>();
    glGenVertexArrays(1, &slot->vao);
    glGenBuffers(1, &slot->vbo);
    glGenBuffers(1, &slot->ibo);
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(SurfaceVertex), offsetof(SurfaceVertex, position));
    Attribute(1, 3, GL_FLOAT, GL_FALSE, sizeof(SurfaceVertex), offsetof(SurfaceVertex, normal));
    Attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SurfaceVertex), offsetof(SurfaceVertex, color));
    // The element buffer binding is part of the vertex array, so it is recorded once here and must
    // be made while the array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
    glBindVertexArray(0);
  }
  GpuMesh& g = *slot;
  // A weak reference: the cache does not keep the mesh alive, and EvictUnused can tell when it has
  // gone.
  g.source = mesh;
  g.lastUsed = frame_;
  if (g.version == mesh->version()) return &g;

  g.version = mesh->version();
  const std::size_t n = mesh->positions.size();
  std::vector<SurfaceVertex> vertices(n);
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  for (std::size_t i = 0; i < n; ++i) {
    vertices[i].position = mesh->positions[i];
    // Normals and colours may be shorter than the positions: the missing ones become straight up
    // and white.
    vertices[i].normal = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
    vertices[i].color = i < mesh->colors.size() ? ToBytes(mesh->colors[i]) : white;
  }
  // The same triangles the plan counted (MeshLayout).
  ValidIndices(*mesh, indices_);
  // This also brings back the array's element buffer, which the index uploads below write to.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SurfaceVertex)), vertices.data(), GL_STATIC_DRAW);
  // 16-bit indices run from 0 to 65535, so 65536 vertices still fit; one more needs 32 bits.
  if (n <= 65536) {
    std::vector<std::uint16_t> small(indices_.begin(), indices_.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * 2), small.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_SHORT;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * 4), indices_.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_INT;
  }
  glBindVertexArray(0);
  return &g;
}

// Cached by the atlas id alone: pixels changed later under the same id are not sent again.
GLuint GlRenderer::AtlasTexture(const FontAtlas& atlas) {
  auto it = atlases_.find(atlas.id);
  if (it != atlases_.end()) return it->second;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Rows are one byte a pixel with no padding. Under the default alignment of 4, a row 5 wide
  // would be read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenerateMipmap(GL_TEXTURE_2D);
  atlases_[atlas.id] = tex;
  return tex;
}

// Drops meshes that no longer exist or have gone more than 600 frames unused. Execute calls this
// every 120 frames, so a mesh last used in frame 100 survives the check at 600 (age 500) and goes
// at 720 (age 620).
void GlRenderer::EvictUnused() {
  std::erase_if(meshes_, [&](const auto& entry) {
    return entry.second->source.expired() || frame_ - entry.second->lastUsed > 600;
  });
}

void GlRenderer::Execute(const FramePlan& plan) {
  // Advanced first, so that Upload stamps this frame's meshes with the new number.
  ++frame_;
  stats_ = {};
  stats_.opaque = plan.opaqueCount;
  stats_.transparent = plan.transparentCount;
  stats_.culled = plan.culled;
  // At least 1 by 1, since ReadFragmentsPerPixel divides by this size.
  size_ = glm::max(plan.size, glm::ivec2(1));
  // Uploading these also renews lastUsed, so they do not age out even when no batch draws them.
  for (const std::shared_ptr<const Mesh>* mesh : plan.keep)
    if (!(*mesh)->indices.empty()) (void)Upload(*mesh);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const glm::ivec4 v = plan.view;
  const bool whole = v == glm::ivec4(0, 0, size_.x, size_.y);
  if (!whole) {
    // The backdrop beside the view, then everything else clipped to the view.
    glViewport(0, 0, size_.x, size_.y);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(plan.backdrop.r, plan.backdrop.g, plan.backdrop.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The plan measures y from the top, GL from the bottom: in a window 600 high, a view at y 50
    // and 400 high starts at 600 - 50 - 400 = 150.
    glScissor(v.x, size_.y - v.y - v.w, v.z, v.w);
  }
  glViewport(v.x, size_.y - v.y - v.w, v.z, v.w);
  DrawScene(plan);
  // Screen vertices are placed against the full size (u_screen), so the viewport widens again; the
  // scissor, if on, still clips them to the view.
  glViewport(0, 0, size_.x, size_.y);
  DrawScreen(plan.screen, plan.screenDraws);
  // The whole-window path never touches the scissor, so it must be left off for the next frame and
  // for overlays.
  glDisable(GL_SCISSOR_TEST);
  if (frame_ % 120 == 0) EvictUnused();
}

}  // namespace engine
