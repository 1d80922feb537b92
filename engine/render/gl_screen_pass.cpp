// The screen part of GlRenderer: the vignette and the UI of the plan, and overlays.
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/frame_planner.h"
#include "engine/render/gl_objects.h"
#include "engine/render/gl_renderer.h"

#include <vector>

namespace engine {

// Draws the list in order, later entries over earlier ones, from one upload of all vertices.
// Positions are scaled by size_, so Execute must have set it. Depth test and depth writes stay off
// and blending stays on afterwards; DrawScene sets them again. An empty list changes no state.
void GlRenderer::DrawScreen(const std::vector<ScreenVertex>& vertices, const std::vector<ScreenDraw>& draws, bool additive) {
  if (draws.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  if (additive)
    glBlendFunc(GL_ONE, GL_ONE);
  else
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  GlProgram& p = *screen_;
  glUseProgram(p.id);
  glUniform2f(p["u_screen"], static_cast<float>(size_.x), static_cast<float>(size_.y));
  glBindVertexArray(screenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ScreenVertex)), vertices.data(), GL_STREAM_DRAW);
  for (const ScreenDraw& d : draws) {
    switch (d.kind) {
      case ScreenDraw::Kind::Vignette:
        glUniform1i(p["u_mode"], 2);
        glUniform4fv(p["u_color"], 1, glm::value_ptr(d.color));
        break;
      case ScreenDraw::Kind::Rect:
        glUniform1i(p["u_mode"], 0);
        glUniform4fv(p["u_color"], 1, glm::value_ptr(d.color));
        glUniform4fv(p["u_rect"], 1, glm::value_ptr(d.rect));
        glUniform1f(p["u_radius"], d.radius);
        glUniform1f(p["u_softness"], d.softness);
        break;
      case ScreenDraw::Kind::Text:
        glUniform1i(p["u_mode"], 1);
        glUniform1i(p["u_texture"], 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, AtlasTexture(*d.atlas));
        glUniform4fv(p["u_color"], 1, glm::value_ptr(d.color));
        break;
    }
    // Repeats are consecutive runs of vertices: first 12, count 6 and repeats 3 draw from 12, 18
    // and 24.
    for (std::uint32_t r = 0; r < d.repeats; ++r) {
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first + r * d.count), static_cast<GLsizei>(d.count));
      ++stats_.drawCalls;
    }
    // Counted once per entry, however many repeats it took.
    if (d.isItem) ++stats_.uiItems;
  }
}

double GlRenderer::ReadFragmentsPerPixel() {
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  // The comparisons below use eight bits of the stencil, so a smaller buffer is treated as none.
  if (bits < 8) return -1.0;
  // Each pass adds one step of red where the count reaches k, so red sums the counts.
  constexpr int kMost = 64;
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size_.x, size_.y);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // Only the colour is cleared; the stencil still holds the counts to be read.
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_STENCIL_TEST);
  // With writes masked and every operation set to keep, the counts survive all the passes below.
  glStencilMask(0x00);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // A rectangle 4 pixels larger on each side, so its softened edge falls outside the picture. Its
  // red is one step of an 8-bit channel. The overlay lists serve as scratch here and are empty
  // between calls.
  PlanScreenRect(overlayVertices_, overlayDraws_, {-4.0f, -4.0f}, glm::vec2(size_) + 4.0f, 0.0f,
                 glm::vec4(1.0f / 255.0f, 0, 0, 1), 1.0f);
  // A pixel with a count of 3 passes for k = 1, 2 and 3 and ends with red 3; one with 200 passes
  // all 64 times and ends with 64.
  for (int k = 1; k <= kMost; ++k) {
    glStencilFunc(GL_LEQUAL, k, 0xFF);  // where k <= the count
    DrawScreen(overlayVertices_, overlayDraws_, true);
  }
  overlayVertices_.clear();
  overlayDraws_.clear();
  glDisable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size_.x) * size_.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  double sum = 0.0;
  // Four bytes a pixel, of which only red is summed.
  for (std::size_t i = 0; i < pixels.size(); i += 4) sum += pixels[i];
  // The mean over the picture: two pixels with counts 1 and 3 give 2.0.
  return sum / (static_cast<double>(size_.x) * size_.y);
}

// Draws what an overlay call has just planned and empties the lists, so nothing is drawn twice.
// Each overlay is thus its own upload and lies over the earlier ones. It uses the size and the
// full viewport left by Execute, so overlays come after it.
void GlRenderer::FlushOverlay() {
  DrawScreen(overlayVertices_, overlayDraws_);
  overlayVertices_.clear();
  overlayDraws_.clear();
}

void GlRenderer::DrawRoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color, float softness) {
  PlanScreenRect(overlayVertices_, overlayDraws_, min, max, radius, color, softness);
  FlushOverlay();
}

// Planning may add no draws, for instance without a font; the flush then returns without touching
// GL.
void GlRenderer::DrawText(std::string_view utf8, glm::vec2 pen, float pixelSize, const glm::vec4& color, float align,
                          float outline, const glm::vec4& outlineColor) {
  PlanScreenText(overlayVertices_, overlayDraws_, utf8, pen, pixelSize, color, align, outline, outlineColor);
  FlushOverlay();
}

void GlRenderer::DrawTextInRect(std::string_view utf8, glm::vec2 min, glm::vec2 max, float pixelSize, const glm::vec4& color,
                                glm::vec2 align, float outline, const glm::vec4& outlineColor) {
  PlanScreenTextInRect(overlayVertices_, overlayDraws_, utf8, min, max, pixelSize, color, align, outline, outlineColor);
  FlushOverlay();
}

}  // namespace engine
