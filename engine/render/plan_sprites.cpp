// The sprite part of a frame plan: 3D texts, particles and trails as camera-facing quads.
#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/font.h"
#include "engine/render/frame_planner.h"
#include "engine/render/glow.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_scene.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"

namespace engine {

// Keeps one layout per owner and redoes it only when text, size or alignment differs from that
// owner's last call. Use the returned reference before asking again for the same owner, since a
// changed request overwrites the layout in place.
const Font::Layout& FramePlanner::LayOut(const void* owner, const Font& font, std::string_view text, float pixelSize,
                                        float align) {
  TextLayout& cached = texts_[owner];
  cached.lastUsed = frame_;
  // A line height of 0 counts as not laid out yet, so such an entry is filled even if the other
  // fields happen to match.
  if (cached.text != text || cached.pixelSize != pixelSize || cached.align != align || cached.layout.lineHeight == 0.0f) {
    cached.text.assign(text);
    cached.pixelSize = pixelSize;
    cached.align = align;
    cached.layout = font.LayOut(text, pixelSize, align);
  }
  return cached.layout;
}

// Text is laid out at a fixed 64 pixels and scaled to t.size afterwards, so changing the size
// alone needs no new layout.
void FramePlanner::PlanTextMesh(const TextMesh& t, const glm::mat4& model) {
  auto font = Font::Default();
  if (!font) return;
  constexpr float kAtlasPixels = 64.0f;
  const FontAtlas& atlas = font->Atlas(kAtlasPixels);
  // The anchor counts along rows of three: 5 gives column 2 and row 1, the right edge at middle
  // height.
  const int column = static_cast<int>(t.anchor) % 3, row = static_cast<int>(t.anchor) / 3;
  const Font::Layout& layout = LayOut(&t, *font, t.text, kAtlasPixels, column == 0 ? 0.0f : column == 1 ? 0.5f : 1.0f);
  // Local units per layout pixel: size 0.5 with a line height of 80 gives 0.00625. The lower bound
  // of 1 keeps a zero line height from dividing.
  const float k = t.size / std::max(layout.lineHeight, 1.0f);
  const float ox = column == 0 ? 0.0f : column == 1 ? -layout.width * 0.5f : -layout.width;
  const float oy = row == 0 ? 0.0f : row == 1 ? layout.height * 0.5f : layout.height;
  auto& vertices = plan_.sprites;
  const auto first = static_cast<std::uint32_t>(vertices.size());
  auto emit = [&](glm::vec2 shift, const glm::vec4& colour) {
    const auto c = ToBytes(colour);
    for (const GlyphQuad& q : layout.quads) {
      auto corner = [&](float px, float py, float u, float v) {
        // Layout y grows downwards and local y upwards, hence the minus sign. The shift is added
        // after scaling by k, so the outline width is in local units, not in atlas pixels.
        glm::vec3 local((px + ox) * k + shift.x, (-(py + layout.ascent) + oy) * k + shift.y, 0.0f);
        vertices.push_back({glm::vec3(model * glm::vec4(local, 1.0f)), {u, v}, c});
      };
      corner(q.p0.x, q.p1.y, q.uv0.x, q.uv1.y);
      corner(q.p1.x, q.p1.y, q.uv1.x, q.uv1.y);
      corner(q.p1.x, q.p0.y, q.uv1.x, q.uv0.y);
      corner(q.p0.x, q.p1.y, q.uv0.x, q.uv1.y);
      corner(q.p1.x, q.p0.y, q.uv1.x, q.uv0.y);
      corner(q.p0.x, q.p0.y, q.uv0.x, q.uv0.y);
    }
  };
  // The outline copies go into the buffer before the fill, so the fill follows them in drawing
  // order within the same range.
  if (t.outline > 0.0f)
    for (int d = 0; d < 8; ++d) {
      const float a = static_cast<float>(d) * 0.785398f;
      // The outline fades with the text: an outline alpha of 0.8 at text alpha 0.5 gives 0.4.
      emit({std::cos(a) * t.outline, std::sin(a) * t.outline}, t.outlineColor * glm::vec4(1, 1, 1, t.color.a));
    }
  emit({0.0f, 0.0f}, t.color);
  const auto count = static_cast<std::uint32_t>(vertices.size()) - first;
  if (count > 0) plan_.texts.push_back({first, count, 0, &atlas});
}

namespace {

// Corners must go round the quad, as it is split along a-c. The edge a-b takes ca and the edge c-d
// takes cb, so colour blends from one to the other.
void PushQuad(std::vector<SpriteVertex>& v, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 ca, glm::vec4 cb) {
  const auto ba = ToBytes(ca), bb = ToBytes(cb);
  v.insert(v.end(), {{a, {0, 0}, ba}, {b, {1, 0}, ba}, {c, {1, 1}, bb}, {a, {0, 0}, ba}, {c, {1, 1}, bb}, {d, {0, 1}, bb}});
}

void PlanTrail(const TrailRenderer& tr, const glm::vec3& cameraPos, const glm::vec3& right, std::vector<SpriteVertex>& out) {
  const auto& pts = tr.Points();
  // Written as i + 1 < size because size - 1 would wrap round on an empty trail; fewer than two
  // points give no quad.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    // Each end turned across its own direction and towards the camera.
    auto side = [&](std::size_t k) {
      // The direction runs from the previous point to the next, clamped at the trail's ends. A
      // point gets the same side in both quads that share it, so they meet without a gap.
      const glm::vec3 along = pts[std::min(k + 1, pts.size() - 1)].position - pts[k == 0 ? 0 : k - 1].position;
      glm::vec3 s = glm::cross(along, cameraPos - pts[k].position);
      const float len = glm::length(s);
      // The cross product vanishes when the neighbours coincide or the trail runs straight at the
      // camera; the camera's right axis then stands in.
      return len > 1e-6f ? s / len * (pts[k].width * 0.5f) : right * (pts[k].width * 0.5f);
    };
    const glm::vec3 s0 = side(i), s1 = side(i + 1);
    PushQuad(out, pts[i].position - s0, pts[i].position + s0, pts[i + 1].position + s1, pts[i + 1].position - s1, pts[i].color,
             pts[i + 1].color);
  }
}

}  // namespace

// Particles and trails, drawn last: soft and short-lived, they are not sorted with the
// rest. Streaks first, then the dots over them.
void FramePlanner::PlanEffects(const RenderScene& scene) {
  // The camera's axes in the world: rows of the view rotation.
  const glm::mat4 inv = glm::inverse(plan_.viewProj);
  const glm::vec3 right = glm::normalize(glm::vec3(inv * glm::vec4(1, 0, 0, 0)));
  const glm::vec3 up = glm::normalize(glm::vec3(inv * glm::vec4(0, 1, 0, 0)));
  auto& out = plan_.sprites;
  // Streaks, dots and glows are consecutive ranges of the one sprite buffer, so each start must be
  // taken before its quads are pushed and each count before the next kind begins.
  plan_.streaks.first = static_cast<std::uint32_t>(out.size());
  for (const TrailRenderer* tr : scene.List<TrailRenderer>().items())
    if (!tr->isDestroyRequested()) PlanTrail(*tr, plan_.cameraPos, right, out);
  plan_.streaks.count = static_cast<std::uint32_t>(out.size()) - plan_.streaks.first;
  plan_.dots.first = static_cast<std::uint32_t>(out.size());
  for (const ParticleSystem* ps : scene.List<ParticleSystem>().items()) {
    if (ps->isDestroyRequested()) continue;
    for (const Particle& p : ps->particles()) {
      if (p.color.a <= 0.0f || p.size <= 0.0f) continue;
      const glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      PushQuad(out, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, p.color, p.color);
    }
  }
  plan_.dots.count = static_cast<std::uint32_t>(out.size()) - plan_.dots.first;

  // Halos: room for every listed one, so one coming into view mid-level allocates nothing.
  const auto& glows = scene.List<Glow>().items();
  if (glows.size() != listedGlows_) {
    listedGlows_ = glows.size();
    // Six vertices per halo, so 10 listed glows ask for 60 beyond the present capacity, and only
    // when the listed number changes.
    out.reserve(out.capacity() + 6 * listedGlows_);
  }
  plan_.glows.first = static_cast<std::uint32_t>(out.size());
  for (const Glow* g : glows) {
    if (g->isDestroyRequested() || g->strength <= 0.0f || g->size <= 0.0f) continue;
    const glm::mat4& m = worlds_.Of(g->transform());
    const glm::vec3 centre(m[3]);
    // The longest axis sets the size, so the halo stays round under uneven scale: size 3 at scale
    // (1, 2, 1) gives radius 3.
    const float scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
    const float radius = 0.5f * g->size * scale;
    const float depth = glm::dot(centre - plan_.cameraPos, plan_.cameraForward);
    // Deep in the fog a halo adds next to nothing; it is not drawn there.
    const bool fogged = (depth - radius - plan_.fog.x) * plan_.fog.y > 0.9f;
    if (depth + radius <= 0.0f || fogged || depth - radius > fogEnd_ || !InView(centre, radius)) continue;
    const glm::vec4 color(glm::vec3(g->color), std::clamp(g->strength, 0.0f, 1.0f));
    const glm::vec3 r = right * radius, u = up * radius;
    PushQuad(out, centre - r - u, centre + r - u, centre + r + u, centre - r + u, color, color);
  }
  plan_.glows.count = static_cast<std::uint32_t>(out.size()) - plan_.glows.first;
}

}  // namespace engine
