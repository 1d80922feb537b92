#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/font.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/shaders.h"
#include "engine/render/sky.h"
#include "engine/render/text_mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"

namespace engine {

struct GlRenderer::GpuMesh {
  std::weak_ptr<const Mesh> source;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  std::int64_t lastUsed = 0;
  // A long mesh (a track ribbon) is cut into runs of consecutive triangles with bounds of
  // their own, so the parts out of view are not sent through the pipeline, where the
  // ones crossing the camera plane would also have to be clipped.
  struct Chunk {
    GLsizei first = 0, count = 0;  // in indices
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
  };
  std::vector<Chunk> chunks;
  ~GpuMesh() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

struct GlProgram {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  explicit GlProgram(GLuint p) : id(p) {}
  ~GlProgram() { glDeleteProgram(id); }
  GLint operator[](const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    return locations[name] = glGetUniformLocation(id, name);
  }
};

// One thing to draw this frame, and where it stands from the camera.
struct GlRenderer::Item {
  const MeshRenderer* renderer = nullptr;
  const TextMesh* text = nullptr;
  glm::mat4 model{1.0f};
  GpuMesh* mesh = nullptr;
  float depth = 0.0f;
  std::uint64_t key = 0;  // mesh and render state: equal keys draw as one batch
  float radius = 0.0f;    // of the bounding sphere, world units
};

namespace {

struct SurfaceVertex {
  glm::vec3 position;
  glm::vec3 normal;
  std::array<std::uint8_t, 4> color;
};
struct SpriteVertex {
  glm::vec3 position;
  glm::vec2 uv;
  std::array<std::uint8_t, 4> color;
};
struct ScreenVertex {
  glm::vec2 position;
  glm::vec2 uv;
};

std::array<std::uint8_t, 4> ToBytes(const glm::vec4& c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// The six planes of the view volume, each as (normal, distance) with the inside positive.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  std::array<glm::vec4, 6> p;
  glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  p[0] = row3 + row0;
  p[1] = row3 - row0;
  p[2] = row3 + row1;
  p[3] = row3 - row1;
  p[4] = row3 + row2;
  p[5] = row3 - row2;
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

bool SphereVisible(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

void SetupSpriteAttributes() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
}

}  // namespace

namespace {
std::unique_ptr<GlProgram> Build(const char* vs, const char* fs, const char* what) {
  std::string error;
  GLuint p = gl::BuildProgram(vs, fs, error);
  if (!p) throw std::runtime_error(std::string("renderer: the ") + what + " shader does not build: " + error);
  return std::make_unique<GlProgram>(p);
}
}  // namespace

GlRenderer::GlRenderer() {
  surface_ = Build(shaders::kSurfaceVertex, shaders::kSurfaceFragment, "surface");
  sky_ = Build(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
  sprite_ = Build(shaders::kSpriteVertex, shaders::kSpriteFragment, "sprite");
  screen_ = Build(shaders::kScreenVertex, shaders::kScreenFragment, "screen");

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
  SetupSpriteAttributes();

  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &screenVao_);
  glGenBuffers(1, &screenVbo_);
  glBindVertexArray(screenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), reinterpret_cast<void*>(offsetof(ScreenVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), reinterpret_cast<void*>(offsetof(ScreenVertex, uv)));
  glBindVertexArray(0);
}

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

GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto& slot = meshes_[mesh->id()];
  if (!slot) {
    slot = std::make_unique<GpuMesh>();
    glGenVertexArrays(1, &slot->vao);
    glGenBuffers(1, &slot->vbo);
    glGenBuffers(1, &slot->ibo);
    glBindVertexArray(slot->vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SurfaceVertex), reinterpret_cast<void*>(offsetof(SurfaceVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(SurfaceVertex), reinterpret_cast<void*>(offsetof(SurfaceVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SurfaceVertex), reinterpret_cast<void*>(offsetof(SurfaceVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
    glBindVertexArray(0);
  }
  GpuMesh& g = *slot;
  g.source = mesh;
  g.lastUsed = frame_;
  if (g.version == mesh->version()) return &g;

  g.version = mesh->version();
  const std::size_t n = mesh->positions.size();
  std::vector<SurfaceVertex> vertices(n);
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  for (std::size_t i = 0; i < n; ++i) {
    vertices[i].position = mesh->positions[i];
    vertices[i].normal = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
    vertices[i].color = i < mesh->colors.size() ? ToBytes(mesh->colors[i]) : white;
  }
  // Indices past the vertex arrays would make the GPU read out of bounds: drop them.
  std::vector<std::uint32_t> indices;
  indices.reserve(mesh->indices.size());
  for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3)
    if (mesh->indices[t] < n && mesh->indices[t + 1] < n && mesh->indices[t + 2] < n)
      indices.insert(indices.end(), mesh->indices.begin() + static_cast<std::ptrdiff_t>(t),
                     mesh->indices.begin() + static_cast<std::ptrdiff_t>(t + 3));
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SurfaceVertex)), vertices.data(), GL_STATIC_DRAW);
  if (n <= 65536) {
    std::vector<std::uint16_t> small(indices.begin(), indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * 2), small.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_SHORT;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_INT;
  }
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(indices.size());
  g.chunks.clear();
  constexpr std::size_t kChunkTriangles = 128;
  if (indices.size() / 3 > 4 * kChunkTriangles)
    for (std::size_t first = 0; first < indices.size(); first += kChunkTriangles * 3) {
      const std::size_t end = std::min(indices.size(), first + kChunkTriangles * 3);
      glm::vec3 lo = mesh->positions[indices[first]], hi = lo;
      for (std::size_t k = first; k < end; ++k) {
        lo = glm::min(lo, mesh->positions[indices[k]]);
        hi = glm::max(hi, mesh->positions[indices[k]]);
      }
      g.chunks.push_back({static_cast<GLsizei>(first), static_cast<GLsizei>(end - first), (lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f});
    }
  return &g;
}

GLuint GlRenderer::AtlasTexture(const FontAtlas& atlas) {
  auto it = atlases_.find(atlas.id);
  if (it != atlases_.end()) return it->second;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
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

void GlRenderer::EvictUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second->source.expired() || frame_ - it->second->lastUsed > 600) it = meshes_.erase(it);
    else ++it;
  }
}

void GlRenderer::Render(World& world, glm::ivec2 size) {
  ++frame_;
  stats_ = {};
  size_ = glm::max(size, glm::ivec2(1));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size_.x, size_.y);
  DrawScene(world, size_);
  DrawVignette(size_);
  if (frame_ % 120 == 0) EvictUnused();
}

void GlRenderer::FindVignette(World& world, glm::ivec2 size) {
  float intensity = 0.0f, smoothness = 0.4f;
  glm::vec4 color(0, 0, 0, 1);
  for (PostProcessVolume* v : world.FindObjectsOfType<PostProcessVolume>()) {
    if (!v->enabled()) continue;
    Vignette* vig = v->profile().TryGetSettings<Vignette>();
    if (!vig || !vig->active) continue;
    const float strength = vig->intensity() * std::clamp(v->weight, 0.0f, 1.0f);
    if (strength > intensity) {
      intensity = strength;
      smoothness = vig->smoothness();
      color = vig->color;
    }
  }
  vignette_ = {intensity, smoothness, static_cast<float>(size.x), static_cast<float>(size.y)};
  vignetteColor_ = glm::vec3(color);
}

// The vignette as a ring of triangles blended over the finished scene: only the pixels
// it darkens are touched, and the coverage is carried by the vertices, so the fragment
// stage does no more than blend one colour. Coverage runs along a smoothstep from the
// inner radius outwards, sampled on a few rings; beyond the last ring it stays full.
void GlRenderer::DrawVignette(glm::ivec2 size) {
  const float intensity = vignette_.x;
  if (intensity <= 0.0f) return;
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  // Distances are measured with x squeezed halfway towards the aspect, so the darkening
  // follows the screen's shape without turning into a narrow ellipse on tall screens.
  const float squeeze = 0.5f * (1.0f + w / h);
  const float inner = 1.25f + (0.25f - 1.25f) * intensity;
  const float width = vignette_.y * 1.2f + 0.05f;
  constexpr int kSegments = 48;
  const float radii[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  constexpr int kRings = 6;
  // The screen's corners lie at most this far out; the outermost ring goes past them.
  const float far = std::sqrt(squeeze * squeeze + 1.0f) + 0.1f;
  std::vector<ScreenVertex> ring;
  ring.reserve(kSegments * (kRings + 1) * 6);
  auto at = [&](float r, float angle) {
    const glm::vec2 p(r * std::cos(angle) / squeeze, r * std::sin(angle));  // -1..1 across the screen
    return glm::vec2((p.x * 0.5f + 0.5f) * w, (0.5f - p.y * 0.5f) * h);
  };
  auto coverage = [&](float t) { return intensity * t * t * (3.0f - 2.0f * t); };
  for (int k = 0; k < kRings; ++k) {
    const bool last = k == kRings - 1;
    const float r0 = inner + radii[k] * width, r1 = last ? std::max(far, r0 + 0.01f) : inner + radii[k + 1] * width;
    const float a0 = coverage(radii[k]), a1 = last ? intensity : coverage(radii[k + 1]);
    for (int sgm = 0; sgm < kSegments; ++sgm) {
      const float t0 = 6.2831853f * static_cast<float>(sgm) / kSegments, t1 = 6.2831853f * static_cast<float>(sgm + 1) / kSegments;
      const glm::vec2 p00 = at(r0, t0), p01 = at(r0, t1), p10 = at(r1, t0), p11 = at(r1, t1);
      ring.insert(ring.end(), {{p00, {a0, 0}}, {p01, {a0, 0}}, {p11, {a1, 0}}, {p00, {a0, 0}}, {p11, {a1, 0}}, {p10, {a1, 0}}});
    }
  }
  BeginScreenPass(size);
  GlProgram& p = *screen_;
  glUniform1i(p["u_mode"], 2);
  glUniform4f(p["u_color"], vignetteColor_.r, vignetteColor_.g, vignetteColor_.b, 1.0f);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring.size() * sizeof(ScreenVertex)), ring.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ring.size()));
  ++stats_.drawCalls;
}


void GlRenderer::DrawScene(World& world, glm::ivec2 size) {
  Camera* camera = nullptr;
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->enabled() && (!camera || c->depth > camera->depth)) camera = c;
  Sky* sky = nullptr;
  for (Sky* s : world.FindObjectsOfType<Sky>())
    if (s->enabled()) {
      sky = s;
      break;
    }
  DirectionalLight* light = nullptr;
  for (DirectionalLight* l : world.FindObjectsOfType<DirectionalLight>())
    if (l->enabled()) {
      light = l;
      break;
    }
  FindVignette(world, size);

  const glm::vec4 clear = sky ? sky->horizonColor() : camera ? camera->backgroundColor : Sky::DefaultMaterial().horizonColor();
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) return;

  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const glm::mat4 view = camera->ViewMatrix();
  const glm::mat4 viewProj = camera->ProjectionMatrix(aspect) * view;
  const glm::vec3 cameraPos = camera->transform().position();
  cameraPos_ = cameraPos;
  cameraForward_ = glm::normalize(camera->transform().forward());
  const auto planes = FrustumPlanes(viewProj);
  planes_ = planes;
  const float pixelsPerUnitAtDepth1 =
      static_cast<float>(size.y) * 0.5f / std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const glm::vec3 fogColor = sky ? glm::vec3(sky->horizonColor()) : glm::vec3(clear);
  glm::vec2 fog(1e9f, 0.0f);
  float fogEnd = std::numeric_limits<float>::infinity();
  if (sky && sky->fog) {
    fog = {sky->fogStart, 1.0f / std::max(sky->fogEnd - sky->fogStart, 1e-3f)};
    fogEnd = std::max(sky->fogEnd, sky->fogStart);
  }
  fogEnd_ = fogEnd;

  std::vector<Item> opaque, transparent;
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled() || !r->mesh() || r->mesh()->indices.empty()) continue;
    const Material& mat = r->material();
    if (mat.color().a <= 0.0f) continue;  // fully faded out: nothing to see
    Item item;
    item.renderer = r;
    item.model = r->transform().localToWorldMatrix();
    const Mesh& m = *r->mesh();
    const glm::vec3 centre = glm::vec3(item.model * glm::vec4((m.boundsMin() + m.boundsMax()) * 0.5f, 1.0f));
    const float scale = std::max({glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                  glm::length(glm::vec3(item.model[2]))});
    const float radius = glm::length(m.boundsMax() - m.boundsMin()) * 0.5f * scale;
    // Out of view, or wholly past the end of the fog, where it would be drawn in the very
    // colour of the horizon behind it.
    if (!SphereVisible(planes, centre, radius) || (view * glm::vec4(centre, 1.0f)).z - radius > fogEnd) {
      ++stats_.culled;
      continue;
    }
    item.depth = (view * glm::vec4(centre, 1.0f)).z;
    item.radius = radius;
    const std::shared_ptr<const Mesh>* drawn = &r->mesh();
    const float pixels = 2.0f * radius * pixelsPerUnitAtDepth1 / std::max(item.depth, 1e-3f);
    while ((*drawn)->lowDetail && pixels < (*drawn)->lowDetailBelowPixels) drawn = &(*drawn)->lowDetail;
    item.mesh = Upload(*drawn);
    if (item.mesh->count == 0) continue;
    item.key = ((*drawn)->id() << 8) | (mat.doubleSided() ? 1u : 0u) | (mat.shader() == ShaderKind::Lit ? 2u : 0u);
    (mat.isTransparent() ? transparent : opaque).push_back(item);
  }
  // Order for the depth test to reject hidden fragments before they are shaded: things
  // near the camera first, the big backdrop (track, ground) last, smallest of it first.
  // Things of the same mesh and state stay together, so each group is one instanced
  // draw; groups go by their nearest member.
  constexpr float kBackdropRadius = 40.0f;
  std::unordered_map<std::uint64_t, float> groupDepth;
  for (Item& item : opaque) {
    if (item.radius > kBackdropRadius) continue;
    auto [it, fresh] = groupDepth.emplace(item.key, item.depth);
    if (!fresh) it->second = std::min(it->second, item.depth);
  }
  std::sort(opaque.begin(), opaque.end(), [&](const Item& a, const Item& b) {
    const bool ba = a.radius > kBackdropRadius, bb = b.radius > kBackdropRadius;
    if (ba != bb) return bb;
    if (ba) return a.radius < b.radius;
    if (a.key != b.key) {
      const float da = groupDepth[a.key], db = groupDepth[b.key];
      return da != db ? da < db : a.key < b.key;
    }
    return a.depth < b.depth;
  });
  stats_.opaque = static_cast<int>(opaque.size());

  glm::vec3 toLight(0.0f, 1.0f, 0.0f), lightColor(0.0f), ambient(1.0f);
  if (light) {
    toLight = -light->direction();
    ambient = glm::vec3(light->ambientColor) * std::clamp(light->ambient, 0.0f, 1.0f);
    lightColor = glm::vec3(light->color) * light->intensity * (1.0f - std::clamp(light->ambient, 0.0f, 1.0f));
  }

  GlProgram& s = *surface_;
  auto bindSurface = [&] {
    glUseProgram(s.id);
    glUniformMatrix4fv(s["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(s["u_cameraPos"], 1, glm::value_ptr(cameraPos));
    glUniform3fv(s["u_cameraForward"], 1, glm::value_ptr(cameraForward_));
    glUniform3fv(s["u_toLight"], 1, glm::value_ptr(toLight));
    glUniform3fv(s["u_lightColor"], 1, glm::value_ptr(lightColor));
    glUniform3fv(s["u_ambient"], 1, glm::value_ptr(ambient));
    glUniform3fv(s["u_fogColor"], 1, glm::value_ptr(fogColor));
    glUniform2fv(s["u_fog"], 1, glm::value_ptr(fog));
  };
  bindSurface();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawSurfaces(opaque, 0, opaque.size());
  glDisable(GL_POLYGON_OFFSET_FILL);

  // The sky after the opaque surfaces: it is shaded only where nothing stands.
  {
    const Material& skyMat = sky && sky->material() ? *sky->material() : Sky::DefaultMaterial();
    const glm::vec4 top = skyMat.color(), horizon = skyMat.horizonColor();
    GlProgram& p = *sky_;
    glUseProgram(p.id);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(p["u_inverseViewProj"], 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(cameraPos));
    glUniform4fv(p["u_top"], 1, glm::value_ptr(top));
    glUniform4fv(p["u_horizon"], 1, glm::value_ptr(horizon));
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(fullscreenVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthFunc(GL_LESS);
  }

  // Transparent surfaces and texts, far first, blended over what is behind them.
  for (TextMesh* t : world.FindObjectsOfType<TextMesh>()) {
    if (!t->enabled() || t->text.empty() || t->color.a <= 0.0f) continue;
    Item item;
    item.text = t;
    item.model = t->transform().localToWorldMatrix();
    item.depth = (view * item.model[3]).z;
    if (item.depth < 0.0f) continue;
    transparent.push_back(item);
  }
  std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  stats_.transparent = static_cast<int>(transparent.size());
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Runs of surfaces between texts are drawn as batches in their sorted order, which
  // instancing keeps: instances are drawn one after another.
  for (std::size_t i = 0; i < transparent.size();) {
    if (transparent[i].text) {
      std::vector<Item> one{transparent[i]};
      DrawTexts(world, viewProj, cameraPos, fogColor, fog, one);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < transparent.size() && transparent[end].renderer) ++end;
    bindSurface();
    DrawSurfaces(transparent, i, end);
    i = end;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Particles and trails last: soft and short-lived, they are not sorted with the rest.
  DrawEffects(world, viewProj, cameraPos, fogColor, fog);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void GlRenderer::DrawSurfaces(std::vector<Item>& items, std::size_t begin, std::size_t end) {
  if (begin >= end) return;
  struct Instance {
    glm::mat4 model;
    glm::vec4 color;
  };
  std::vector<Instance> instances;
  instances.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    glm::vec4 c = items[i].renderer->material().color();
    c.a = std::clamp(c.a, 0.0f, 1.0f);
    instances.push_back({items[i].model, c});
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
  const GLint uLit = (*surface_)["u_lit"], uTwoSided = (*surface_)["u_twoSided"];

  for (std::size_t i = begin; i < end;) {
    const Item& first = items[i];
    const Material& mat = first.renderer->material();
    // A batch: the same mesh and the same render state.
    std::size_t j = i + 1;
    while (j < end && items[j].key == first.key && items[j].renderer->material().depthBias() == mat.depthBias()) ++j;
    if (mat.doubleSided()) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    if (mat.depthBias() != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-mat.depthBias(), -mat.depthBias());
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glUniform1f(uLit, mat.shader() == ShaderKind::Lit ? 1.0f : 0.0f);
    glUniform1f(uTwoSided, mat.doubleSided() ? 1.0f : 0.0f);
    GpuMesh& g = *first.mesh;
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GLES 3.0 has no base instance: point the per-instance attributes at this batch.
    const auto offset = static_cast<std::uintptr_t>((i - begin) * sizeof(Instance));
    for (GLuint c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(3 + c);
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offset + c * sizeof(glm::vec4)));
      glVertexAttribDivisor(3 + c, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(offset + offsetof(Instance, color)));
    glVertexAttribDivisor(7, 1);
    const auto count = static_cast<GLsizei>(j - i);
    const GLsizei indexSize = g.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    if (count == 1 && !g.chunks.empty()) {
      // Visible runs of chunks, each drawn as one range.
      const glm::mat4& model = first.model;
      const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
      std::size_t c = 0;
      while (c < g.chunks.size()) {
        auto visible = [&](const GpuMesh::Chunk& k) {
          const glm::vec3 centre = glm::vec3(model * glm::vec4(k.centre, 1.0f));
          return SphereVisible(planes_, centre, k.radius * scale) &&
                 glm::dot(centre - cameraPos_, cameraForward_) - k.radius * scale <= fogEnd_;
        };
        if (!visible(g.chunks[c])) {
          ++c;
          continue;
        }
        std::size_t e = c + 1;
        while (e < g.chunks.size() && visible(g.chunks[e])) ++e;
        const GLsizei from = g.chunks[c].first, indices = g.chunks[e - 1].first + g.chunks[e - 1].count - from;
        glDrawElementsInstanced(GL_TRIANGLES, indices, g.indexType, reinterpret_cast<void*>(static_cast<std::uintptr_t>(from * indexSize)), 1);
        ++stats_.drawCalls;
        stats_.triangles += indices / 3;
        c = e;
      }
    } else {
      glDrawElementsInstanced(GL_TRIANGLES, g.count, g.indexType, nullptr, count);
      ++stats_.drawCalls;
      stats_.triangles += g.count / 3 * count;
    }
    i = j;
  }
}

void GlRenderer::DrawTexts(World&, const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor,
                           const glm::vec2& fog, std::vector<Item>& items) {
  auto font = Font::Default();
  if (!font) return;
  constexpr float kAtlasPixels = 64.0f;
  const FontAtlas& atlas = font->Atlas(kAtlasPixels);
  std::vector<SpriteVertex> vertices;
  for (Item& item : items) {
    const TextMesh& t = *item.text;
    const Font::Layout layout = font->LayOut(t.text, kAtlasPixels,
                                             static_cast<int>(t.anchor) % 3 == 0 ? 0.0f : static_cast<int>(t.anchor) % 3 == 1 ? 0.5f : 1.0f);
    const float k = t.size / std::max(layout.lineHeight, 1.0f);
    const int column = static_cast<int>(t.anchor) % 3, row = static_cast<int>(t.anchor) / 3;
    const float ox = column == 0 ? 0.0f : column == 1 ? -layout.width * 0.5f : -layout.width;
    const float oy = row == 0 ? 0.0f : row == 1 ? layout.height * 0.5f : layout.height;
    auto emit = [&](glm::vec2 shift, const glm::vec4& colour) {
      const auto c = ToBytes(colour);
      for (const GlyphQuad& q : layout.quads) {
        auto corner = [&](float px, float py, float u, float v) {
          glm::vec3 local((px + ox) * k + shift.x, (-(py + layout.ascent) + oy) * k + shift.y, 0.0f);
          vertices.push_back({glm::vec3(item.model * glm::vec4(local, 1.0f)), {u, v}, c});
        };
        corner(q.p0.x, q.p1.y, q.uv0.x, q.uv1.y);
        corner(q.p1.x, q.p1.y, q.uv1.x, q.uv1.y);
        corner(q.p1.x, q.p0.y, q.uv1.x, q.uv0.y);
        corner(q.p0.x, q.p1.y, q.uv0.x, q.uv1.y);
        corner(q.p1.x, q.p0.y, q.uv1.x, q.uv0.y);
        corner(q.p0.x, q.p0.y, q.uv0.x, q.uv0.y);
      }
    };
    if (t.outline > 0.0f)
      for (int d = 0; d < 8; ++d) {
        const float a = static_cast<float>(d) * 0.785398f;
        emit({std::cos(a) * t.outline, std::sin(a) * t.outline}, t.outlineColor * glm::vec4(1, 1, 1, t.color.a));
      }
    emit({0.0f, 0.0f}, t.color);
  }
  if (vertices.empty()) return;
  GlProgram& p = *sprite_;
  glUseProgram(p.id);
  glUniformMatrix4fv(p["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(cameraPos));
  glUniform3fv(p["u_cameraForward"], 1, glm::value_ptr(cameraForward_));
  glUniform3fv(p["u_fogColor"], 1, glm::value_ptr(fogColor));
  glUniform2fv(p["u_fog"], 1, glm::value_ptr(fog));
  glUniform1i(p["u_mode"], 0);
  glUniform1i(p["u_texture"], 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, AtlasTexture(atlas));
  glDisable(GL_CULL_FACE);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex)), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats_.drawCalls;
}

void GlRenderer::BeginScreenPass(glm::ivec2 size) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(screen_->id);
  glUniform2f((*screen_)["u_screen"], static_cast<float>(size.x), static_cast<float>(size.y));
  glBindVertexArray(screenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
}

void GlRenderer::DrawRoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color, float softness) {
  if (color.a <= 0.0f || max.x <= min.x || max.y <= min.y) return;
  BeginScreenPass(size_);
  GlProgram& p = *screen_;
  const glm::vec2 half = (max - min) * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  glUniform1i(p["u_mode"], 0);
  glUniform4fv(p["u_color"], 1, glm::value_ptr(color));
  glUniform4f(p["u_rect"], (min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, half.x, half.y);
  glUniform1f(p["u_radius"], radius);
  glUniform1f(p["u_softness"], std::max(softness, 1.0f));
  // The quad is grown by the softness so a blurred edge is not cut off.
  const float g = std::max(softness, 1.0f);
  const glm::vec2 a = min - g, b = max + g;
  const ScreenVertex quad[6] = {{{a.x, a.y}, {0, 0}}, {{b.x, a.y}, {1, 0}}, {{b.x, b.y}, {1, 1}},
                                {{a.x, a.y}, {0, 0}}, {{b.x, b.y}, {1, 1}}, {{a.x, b.y}, {0, 1}}};
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats_.drawCalls;
  ++stats_.uiItems;
}

void GlRenderer::DrawText(std::string_view utf8, glm::vec2 pen, float pixelSize, const glm::vec4& color, float align,
                          float outline, const glm::vec4& outlineColor) {
  if (utf8.empty() || color.a <= 0.0f || pixelSize < 1.0f) return;
  auto font = Font::Default();
  if (!font) return;
  const FontAtlas& atlas = font->Atlas(pixelSize);
  const Font::Layout layout = font->LayOut(utf8, pixelSize, align);
  // Snap the pen to whole pixels: glyphs baked at this size then map texel to pixel.
  pen = glm::round(pen);
  std::vector<ScreenVertex> vertices;
  vertices.reserve(layout.quads.size() * 6);
  for (const GlyphQuad& q : layout.quads) {
    const glm::vec2 a = pen + q.p0, b = pen + q.p1;
    vertices.insert(vertices.end(), {{{a.x, a.y}, {q.uv0.x, q.uv0.y}}, {{b.x, a.y}, {q.uv1.x, q.uv0.y}},
                                     {{b.x, b.y}, {q.uv1.x, q.uv1.y}}, {{a.x, a.y}, {q.uv0.x, q.uv0.y}},
                                     {{b.x, b.y}, {q.uv1.x, q.uv1.y}}, {{a.x, b.y}, {q.uv0.x, q.uv1.y}}});
  }
  if (vertices.empty()) return;
  BeginScreenPass(size_);
  GlProgram& p = *screen_;
  glUniform1i(p["u_mode"], 1);
  glUniform1i(p["u_texture"], 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, AtlasTexture(atlas));
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(ScreenVertex));
  const auto count = static_cast<GLsizei>(vertices.size());
  glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
  if (outline > 0.0f) {
    glUniform4f(p["u_color"], outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a);
    std::vector<ScreenVertex> shifted(vertices);
    for (int d = 0; d < 8; ++d) {
      const float ang = static_cast<float>(d) * 0.785398f;
      const glm::vec2 o(std::cos(ang) * outline, std::sin(ang) * outline);
      for (std::size_t i = 0; i < vertices.size(); ++i) shifted[i].position = vertices[i].position + o;
      glBufferData(GL_ARRAY_BUFFER, bytes, shifted.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, count);
      ++stats_.drawCalls;
    }
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
  }
  glUniform4fv(p["u_color"], 1, glm::value_ptr(color));
  glDrawArrays(GL_TRIANGLES, 0, count);
  ++stats_.drawCalls;
  ++stats_.uiItems;
}

}  // namespace engine

namespace engine {

void GlRenderer::DrawTextInRect(std::string_view utf8, glm::vec2 min, glm::vec2 max, float pixelSize, const glm::vec4& color,
                                glm::vec2 align, float outline, const glm::vec4& outlineColor) {
  if (utf8.empty() || pixelSize < 1.0f) return;
  auto font = Font::Default();
  if (!font) return;
  const Font::Layout layout = font->LayOut(utf8, pixelSize, align.x);
  const glm::vec2 pen(min.x + (max.x - min.x - layout.width) * align.x,
                      min.y + (max.y - min.y - layout.height) * align.y + layout.ascent);
  DrawText(utf8, pen, pixelSize, color, align.x, outline, outlineColor);
}

void GlRenderer::DrawEffects(World& world, const glm::mat4& viewProj, const glm::vec3& cameraPos, const glm::vec3& fogColor,
                             const glm::vec2& fog) {
  std::vector<SpriteVertex> dots, streaks;
  glm::vec3 right(1, 0, 0), up(0, 1, 0);
  {
    // The camera's axes in the world: rows of the view rotation.
    const glm::mat4 inv = glm::inverse(viewProj);
    right = glm::normalize(glm::vec3(inv * glm::vec4(1, 0, 0, 0)));
    up = glm::normalize(glm::vec3(inv * glm::vec4(0, 1, 0, 0)));
  }
  auto push = [](std::vector<SpriteVertex>& v, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 ca, glm::vec4 cb,
                 glm::vec2 ua, glm::vec2 ub, glm::vec2 uc, glm::vec2 ud) {
    const auto ba = ToBytes(ca), bb = ToBytes(cb);
    v.insert(v.end(), {{a, ua, ba}, {b, ub, ba}, {c, uc, bb}, {a, ua, ba}, {c, uc, bb}, {d, ud, bb}});
  };
  for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled()) continue;
    for (const Particle& p : ps->particles()) {
      if (p.color.a <= 0.0f || p.size <= 0.0f) continue;
      const glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      push(dots, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, p.color, p.color, {0, 0}, {1, 0},
           {1, 1}, {0, 1});
    }
  }
  for (TrailRenderer* tr : world.FindObjectsOfType<TrailRenderer>()) {
    if (!tr->enabled()) continue;
    const auto& pts = tr->Points();
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      // Each end turned across its own direction and towards the camera.
      auto side = [&](std::size_t k) {
        const glm::vec3 along = pts[std::min(k + 1, pts.size() - 1)].position - pts[k == 0 ? 0 : k - 1].position;
        glm::vec3 s = glm::cross(along, cameraPos - pts[k].position);
        const float len = glm::length(s);
        return len > 1e-6f ? s / len * (pts[k].width * 0.5f) : right * (pts[k].width * 0.5f);
      };
      const glm::vec3 s0 = side(i), s1 = side(i + 1);
      push(streaks, pts[i].position - s0, pts[i].position + s0, pts[i + 1].position + s1, pts[i + 1].position - s1, pts[i].color,
           pts[i + 1].color, {0, 0}, {1, 0}, {1, 1}, {0, 1});
    }
  }
  if (dots.empty() && streaks.empty()) return;
  GlProgram& p = *sprite_;
  glUseProgram(p.id);
  glUniformMatrix4fv(p["u_viewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(cameraPos));
  glUniform3fv(p["u_cameraForward"], 1, glm::value_ptr(cameraForward_));
  glUniform3fv(p["u_fogColor"], 1, glm::value_ptr(fogColor));
  glUniform2fv(p["u_fog"], 1, glm::value_ptr(fog));
  glDisable(GL_CULL_FACE);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  for (auto* batch : {&streaks, &dots}) {
    if (batch->empty()) continue;
    glUniform1i(p["u_mode"], batch == &dots ? 1 : 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch->size() * sizeof(SpriteVertex)), batch->data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch->size()));
    ++stats_.drawCalls;
  }
}

}  // namespace engine
