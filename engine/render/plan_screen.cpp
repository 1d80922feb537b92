// The screen part of a frame plan: the vignette over the scene and the UI over it.
#include <algorithm>
#include <cmath>

#include "engine/render/font.h"
#include "engine/render/frame_planner.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/render_scene.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

void VignetteRing(glm::vec4 view, float intensity, float smoothness, std::vector<ScreenVertex>& ring) {
  const float w = view.z, h = view.w;
  // Distances are measured with x squeezed halfway towards the aspect, so the darkening
  // follows the screen's shape without turning into a narrow ellipse on tall screens.
  const float squeeze = 0.5f * (1.0f + w / h);
  const float inner = 1.25f + (0.25f - 1.25f) * intensity;
  const float width = smoothness * 1.2f + 0.05f;
  constexpr int kSegments = 48;
  const float radii[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  constexpr int kRings = 6;
  // The screen's corners lie at most this far out; the outermost ring goes past them.
  const float far = std::sqrt(squeeze * squeeze + 1.0f) + 0.1f;
  auto at = [&](float r, float angle) {
    const glm::vec2 p(r * std::cos(angle) / squeeze, r * std::sin(angle));  // -1..1 across the screen
    return glm::vec2(view.x + (p.x * 0.5f + 0.5f) * w, view.y + (0.5f - p.y * 0.5f) * h);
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
}

glm::vec2 Alignment(ui::TextAlignment a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

float Luma(const glm::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

void PlanGlyphs(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, const Font::Layout& layout,
                const FontAtlas& atlas, glm::vec2 pen, const glm::vec4& color, float outline, const glm::vec4& outlineColor);

glm::vec2 PenInRect(const Font::Layout& layout, glm::vec2 min, glm::vec2 max, glm::vec2 align) {
  return {min.x + (max.x - min.x - layout.width) * align.x, min.y + (max.y - min.y - layout.height) * align.y + layout.ascent};
}

}  // namespace

// The strongest active vignette of the enabled volumes, as a ring of triangles blended over
// the finished scene: only the pixels it darkens are touched, and the coverage is carried
// by the vertices. Coverage runs along a smoothstep from the inner radius outwards, sampled
// on a few rings; beyond the last ring it stays full.
void FramePlanner::PlanVignette(const RenderScene& scene) {
  float intensity = 0.0f, smoothness = 0.4f;
  glm::vec4 color(0, 0, 0, 1);
  for (const PostProcessVolume* v : scene.List<PostProcessVolume>().items()) {
    if (v->isDestroyRequested()) continue;
    const Vignette* vig = v->profile().TryGetSettings<Vignette>();
    if (!vig || !vig->active) continue;
    const float strength = vig->intensity() * std::clamp(v->weight, 0.0f, 1.0f);
    if (strength > intensity) {
      intensity = strength;
      smoothness = vig->smoothness();
      color = vig->color;
    }
  }
  if (intensity <= 0.0f) return;
  ScreenDraw draw;
  draw.kind = ScreenDraw::Kind::Vignette;
  draw.color = {color.r, color.g, color.b, 1.0f};
  draw.first = static_cast<std::uint32_t>(plan_.screen.size());
  VignetteRing(glm::vec4(plan_.view), intensity, smoothness, plan_.screen);
  draw.count = static_cast<std::uint32_t>(plan_.screen.size()) - draw.first;
  plan_.screenDraws.push_back(draw);
}

// The UI back to front at the exact pixel sizes of the screen: images as rounded
// rectangles (a soft shadow under rounded ones), light text with a dark outline so it
// reads over the scene.
void FramePlanner::PlanUi(World& world) {
  auto* ui = world.FindSystem<ui::UISystem>();
  if (!ui) return;
  uiItems_.clear();
  ui->CollectDrawItems(uiItems_);
  for (const ui::DrawItem& item : uiItems_) {
    const glm::vec2 min(item.rect.x, item.rect.y), max(item.rect.x + item.rect.width, item.rect.y + item.rect.height);
    const float scale = item.canvas ? item.canvas->scaleFactor() : 1.0f;
    if (item.kind == ui::DrawItem::Kind::Image) {
      if (item.cornerRadius > 0.0f && item.color.a > 0.05f) {
        const glm::vec2 drop(0.0f, 6.0f * scale);
        PlanScreenRect(plan_.screen, plan_.screenDraws, min + drop, max + drop, item.cornerRadius,
                       {0.0f, 0.0f, 0.0f, 0.16f * item.color.a}, 14.0f * scale);
      }
      PlanScreenRect(plan_.screen, plan_.screenDraws, min, max, item.cornerRadius, item.color);
    } else if (item.text && !item.text->text().empty() && item.color.a > 0.0f && item.fontSize >= 1.0f) {
      auto font = Font::Default();
      if (!font) continue;
      const float outline = Luma(item.color) > 0.7f ? std::max(1.0f, 3.0f * scale) : 0.0f;
      const glm::vec2 align = Alignment(item.alignment);
      const Font::Layout& layout = LayOut(item.text, *font, item.text->text(), item.fontSize, align.x);
      PlanGlyphs(plan_.screen, plan_.screenDraws, layout, font->Atlas(item.fontSize), PenInRect(layout, min, max, align),
                 item.color, outline, {0.165f, 0.165f, 0.165f, 0.9f});
    }
  }
}

void PlanScreenRect(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, glm::vec2 min, glm::vec2 max,
                    float radius, const glm::vec4& color, float softness) {
  if (color.a <= 0.0f || max.x <= min.x || max.y <= min.y) return;
  const glm::vec2 half = (max - min) * 0.5f;
  ScreenDraw d;
  d.kind = ScreenDraw::Kind::Rect;
  d.color = color;
  d.rect = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, half.x, half.y};
  d.radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  d.softness = std::max(softness, 1.0f);
  d.isItem = true;
  // The quad is grown by the softness so a blurred edge is not cut off.
  const float g = d.softness;
  const glm::vec2 a = min - g, b = max + g;
  d.first = static_cast<std::uint32_t>(vertices.size());
  d.count = 6;
  vertices.insert(vertices.end(), {{{a.x, a.y}, {0, 0}}, {{b.x, a.y}, {1, 0}}, {{b.x, b.y}, {1, 1}},
                                   {{a.x, a.y}, {0, 0}}, {{b.x, b.y}, {1, 1}}, {{a.x, b.y}, {0, 1}}});
  draws.push_back(d);
}

namespace {

void PlanGlyphs(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, const Font::Layout& layout,
                const FontAtlas& atlas, glm::vec2 pen, const glm::vec4& color, float outline, const glm::vec4& outlineColor) {
  // Snap the pen to whole pixels: glyphs baked at this size then map texel to pixel.
  pen = glm::round(pen);
  const auto first = static_cast<std::uint32_t>(vertices.size());
  for (const GlyphQuad& q : layout.quads) {
    const glm::vec2 a = pen + q.p0, b = pen + q.p1;
    vertices.insert(vertices.end(), {{{a.x, a.y}, {q.uv0.x, q.uv0.y}}, {{b.x, a.y}, {q.uv1.x, q.uv0.y}},
                                     {{b.x, b.y}, {q.uv1.x, q.uv1.y}}, {{a.x, a.y}, {q.uv0.x, q.uv0.y}},
                                     {{b.x, b.y}, {q.uv1.x, q.uv1.y}}, {{a.x, b.y}, {q.uv0.x, q.uv1.y}}});
  }
  const auto count = static_cast<std::uint32_t>(vertices.size()) - first;
  if (count == 0) return;
  ScreenDraw text;
  text.kind = ScreenDraw::Kind::Text;
  text.atlas = &atlas;
  if (outline > 0.0f) {
    // Eight copies around the glyphs, each drawn on its own, under them.
    ScreenDraw ring = text;
    ring.color = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a};
    ring.first = static_cast<std::uint32_t>(vertices.size());
    ring.count = count;
    ring.repeats = 8;
    for (int d = 0; d < 8; ++d) {
      const float ang = static_cast<float>(d) * 0.785398f;
      const glm::vec2 o(std::cos(ang) * outline, std::sin(ang) * outline);
      for (std::uint32_t i = 0; i < count; ++i)
        vertices.push_back({vertices[first + i].position + o, vertices[first + i].uv});
    }
    draws.push_back(ring);
  }
  text.color = color;
  text.first = first;
  text.count = count;
  text.isItem = true;
  draws.push_back(text);
}

}  // namespace

void PlanScreenText(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, std::string_view utf8, glm::vec2 pen,
                    float pixelSize, const glm::vec4& color, float align, float outline, const glm::vec4& outlineColor) {
  if (utf8.empty() || color.a <= 0.0f || pixelSize < 1.0f) return;
  auto font = Font::Default();
  if (!font) return;
  PlanGlyphs(vertices, draws, font->LayOut(utf8, pixelSize, align), font->Atlas(pixelSize), pen, color, outline, outlineColor);
}

void PlanScreenTextInRect(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, std::string_view utf8,
                          glm::vec2 min, glm::vec2 max, float pixelSize, const glm::vec4& color, glm::vec2 align,
                          float outline, const glm::vec4& outlineColor) {
  if (utf8.empty() || color.a <= 0.0f || pixelSize < 1.0f) return;
  auto font = Font::Default();
  if (!font) return;
  const Font::Layout layout = font->LayOut(utf8, pixelSize, align.x);
  PlanGlyphs(vertices, draws, layout, font->Atlas(pixelSize), PenInRect(layout, min, max, align), color, outline, outlineColor);
}

}  // namespace engine
