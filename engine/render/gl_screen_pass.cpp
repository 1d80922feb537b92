// The screen part of GlRenderer: the vignette and the UI of the plan, and overlays.
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/frame_planner.h"
#include "engine/render/gl_objects.h"
#include "engine/render/gl_renderer.h"

namespace engine {

// Sets the blend, depth and cull state itself, as it runs both after the scene and alone for an
// overlay. The viewport it leaves to the caller, and positions are scaled by the size of the last
// executed plan.
void GlRenderer::DrawScreen(const std::vector<ScreenVertex>& vertices, const std::vector<ScreenDraw>& draws) {
  if (draws.empty()) return;
  // With no depth test, the order of the list decides what covers what.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  GlProgram& p = *screen_;
  glUseProgram(p.id);
  glUniform2f(p["u_screen"], static_cast<float>(size_.x), static_cast<float>(size_.y));
  glBindVertexArray(screenVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenVbo_);
  // Replaces the whole buffer, so each draw's first counts from the start of the list passed in.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ScreenVertex)), vertices.data(), GL_STREAM_DRAW);
  for (const ScreenDraw& d : draws) {
    switch (d.kind) {
      case ScreenDraw::Kind::Vignette:
        glUniform1i(p["u_mode"], 2);
        glUniform4fv(p["u_color"], 1, glm::value_ptr(d.color));
        break;
      case ScreenDraw::Kind::Rect:
        // Uniforms keep their values between draws, so each kind sets the ones it needs.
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
    for (std::uint32_t r = 0; r < d.repeats; ++r) {
      // Repeats are runs laid one after another: first 60, count 6 and 2 repeats draw vertices 60
      // to 65, then 66 to 71.
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(d.first + r * d.count), static_cast<GLsizei>(d.count));
      ++stats_.drawCalls;
    }
    // Outside the loop, so an item counts once however many runs it takes.
    if (d.isItem) ++stats_.uiItems;
  }
}

// Draws the overlay at once and empties both lists, which keep their memory for the next one. When
// the planner added no draw, DrawScreen returns before it touches GL.
void GlRenderer::FlushOverlay() {
  DrawScreen(overlayVertices_, overlayDraws_);
  overlayVertices_.clear();
  overlayDraws_.clear();
}

// Shares the planner's code with the UI. Its draw calls add to the stats of the last frame until
// the next Execute resets them.
void GlRenderer::DrawRoundedRect(glm::vec2 min, glm::vec2 max, float radius, const glm::vec4& color, float softness) {
  PlanScreenRect(overlayVertices_, overlayDraws_, min, max, radius, color, softness);
  FlushOverlay();
}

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
