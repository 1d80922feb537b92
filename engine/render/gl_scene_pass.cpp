// The scene part of GlRenderer::Execute: the plan's batches, sky, texts and effects.
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/font.h"
#include "engine/render/gl_objects.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh.h"

namespace engine {

// Clears, then draws opaque batches, sky and transparent steps in that order, as each relies on
// the depth or colour left by the one before. Without a camera the view is only cleared.
void GlRenderer::DrawScene(const FramePlan& plan) {
  // glClear obeys the write masks, and DrawScreen leaves depth writes off; without this the last
  // frame's depth would remain.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(plan.clear.r, plan.clear.g, plan.clear.b, 1.0f);
  glClearDepthf(1.0f);
  if (countFragments_) {
    glStencilMask(0xFF);
    glClearStencil(0);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (countFragments_ ? GL_STENCIL_BUFFER_BIT : 0));
  if (!plan.hasCamera) return;
  if (countFragments_) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);  // every fragment that passes the depth test
  }

  // Every instance and sprite vertex of the frame in one upload each; draws point into them.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Replacing the whole store each frame lets the driver avoid waiting for earlier draws that
  // still read the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(plan.instances.size() * sizeof(SurfaceInstance)),
               plan.instances.data(), GL_STREAM_DRAW);
  if (!plan.sprites.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(plan.sprites.size() * sizeof(SpriteVertex)), plan.sprites.data(),
                 GL_STREAM_DRAW);
  }
  BindSurface(plan);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  DrawBatches(plan, plan.opaque, 0, plan.opaque.size());
  // The last batch may have left its depth offset on.
  glDisable(GL_POLYGON_OFFSET_FILL);
  DrawSky(plan);
  // Hand over the opaque part and the sky now: a software rasteriser (llvmpipe) only starts
  // on a frame's triangles at a flush, so it fills most of the screen while the translucent
  // pass and the UI are still being issued, instead of after them. A GPU hardly notices.
  glFlush();
  DrawTransparent(plan);
  // Restores depth writes and stops the stencil count here, so the screen pass is not counted.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glBindVertexArray(0);
}

// Makes surface_ current with the values shared by the whole frame. DrawBatches sets u_lit and
// u_twoSided itself and needs this call first. DrawTransparent repeats it for each surface step,
// because a text step switches to another program.
void GlRenderer::BindSurface(const FramePlan& plan) {
  GlProgram& s = *surface_;
  glUseProgram(s.id);
  glUniformMatrix4fv(s["u_viewProj"], 1, GL_FALSE, glm::value_ptr(plan.viewProj));
  glUniform3fv(s["u_cameraPos"], 1, glm::value_ptr(plan.cameraPos));
  glUniform3fv(s["u_cameraForward"], 1, glm::value_ptr(plan.cameraForward));
  glUniform3fv(s["u_toLight"], 1, glm::value_ptr(plan.toLight));
  glUniform3fv(s["u_lightColor"], 1, glm::value_ptr(plan.lightColor));
  glUniform3fv(s["u_ambient"], 1, glm::value_ptr(plan.ambient));
  glUniform3fv(s["u_fogColor"], 1, glm::value_ptr(plan.fogColor));
  glUniform2fv(s["u_fog"], 1, glm::value_ptr(plan.fog));
}

// Draws the batches from `begin` up to but not including `end`: the whole list for the opaque
// pass, one step's slice for the transparent one. Culling and depth offset are set for each batch,
// so they need no particular state on entry.
void GlRenderer::DrawBatches(const FramePlan& plan, const std::vector<SurfaceBatch>& batches, std::size_t begin,
                             std::size_t end) {
  // Looked up before the loop, to spare a hash lookup per batch.
  const GLint uLit = (*surface_)["u_lit"], uTwoSided = (*surface_)["u_twoSided"];
  for (std::size_t b = begin; b < end; ++b) {
    const SurfaceBatch& batch = batches[b];
    if (batch.doubleSided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    if (batch.depthBias != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Negative offsets pull the surface towards the viewer, so one with a positive bias passes
      // GL_LESS against another in the same plane.
      glPolygonOffset(-batch.depthBias, -batch.depthBias);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glUniform1f(uLit, batch.lit ? 1.0f : 0.0f);
    glUniform1f(uTwoSided, batch.doubleSided ? 1.0f : 0.0f);
    // This must come before the bind below: after sending data, Upload leaves no vertex array
    // bound.
    GpuMesh& g = *Upload(*batch.mesh);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GLES 3.0 has no base instance: point the per-instance attributes at this batch.
    const std::size_t offset = batch.firstInstance * sizeof(SurfaceInstance);
    // A matrix attribute takes four slots, one column each, here 3 to 6. The offsets assume that
    // SurfaceInstance starts with its matrix: for firstInstance 10, column 2 begins 32 bytes into
    // instance 10. A divisor of 1 moves on once per instance instead of once per vertex.
    for (GLuint c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(3 + c);
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(SurfaceInstance),
                            reinterpret_cast<void*>(offset + c * sizeof(glm::vec4)));
      glVertexAttribDivisor(3 + c, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(SurfaceInstance),
                          reinterpret_cast<void*>(offset + offsetof(SurfaceInstance, color)));
    glVertexAttribDivisor(7, 1);
    // Ranges count indices but GL wants a byte offset: a range starting at index 30 begins at byte
    // 60 with 16-bit indices and at 120 with 32-bit ones.
    const std::size_t indexSize = g.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    const auto instances = static_cast<GLsizei>(batch.instanceCount);
    for (std::uint32_t r = batch.firstRange; r < batch.firstRange + batch.rangeCount; ++r) {
      const IndexRange& range = plan.ranges[r];
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(range.count), g.indexType,
                              reinterpret_cast<void*>(range.first * indexSize), instances);
      ++stats_.drawCalls;
      // 36 indices drawn for 5 instances count as 12 * 5 = 60 triangles.
      stats_.triangles += static_cast<int>(range.count / 3) * instances;
    }
  }
}

// After the opaque surfaces: the sky is shaded only where nothing stands.
void GlRenderer::DrawSky(const FramePlan& plan) {
  GlProgram& p = *sky_;
  glUseProgram(p.id);
  // Takes points in clip space back to the world.
  const glm::mat4 inv = glm::inverse(plan.viewProj);
  glUniformMatrix4fv(p["u_inverseViewProj"], 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(plan.cameraPos));
  glUniform4fv(p["u_top"], 1, glm::value_ptr(plan.skyTop));
  glUniform4fv(p["u_horizon"], 1, glm::value_ptr(plan.skyHorizon));
  // GL_LESS would reject a fragment at the cleared depth of 1.0; GL_LEQUAL lets it through.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(fullscreenVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  // Restored for the transparent pass. Depth writes stay off, as that pass wants them off too.
  glDepthFunc(GL_LESS);
}

// Transparent surfaces and texts far first, blended over what is behind them; then the
// particles and trails.
void GlRenderer::DrawTransparent(const FramePlan& plan) {
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
  // 0.75, where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Translucent surfaces are still tested against the opaque depth but do not write their own, so
  // they cannot hide what is drawn after them.
  glDepthMask(GL_FALSE);
  for (const TransparentStep& step : plan.steps) {
    if (step.kind == TransparentStep::Kind::Text) {
      // Bound again for each text, since a surface step in between changes the program and the
      // vertex array.
      BindSprites(plan);
      DrawSprites(plan.texts[step.first]);
      continue;
    }
    BindSurface(plan);
    DrawBatches(plan, plan.transparent, step.first, step.first + step.count);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  if (plan.streaks.count == 0 && plan.dots.count == 0 && plan.glows.count == 0) return;
  BindSprites(plan);
  if (plan.streaks.count > 0) DrawSprites(plan.streaks);
  if (plan.dots.count > 0) DrawSprites(plan.dots);
  if (plan.glows.count > 0) {
    // The alpha factors leave the target's alpha as it was. Glows come last, so no later draw in
    // this pass inherits this blending.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);  // light adds, never darkens
    DrawSprites(plan.glows);
  }
}

// Prepares the program and vertex array that DrawSprites relies on. streamVao_ already refers to
// streamVbo_, so the vertices DrawScene uploaded are found without binding the buffer. Culling
// needs no restoring, because DrawBatches sets it per batch.
void GlRenderer::BindSprites(const FramePlan& plan) {
  GlProgram& p = *sprite_;
  glUseProgram(p.id);
  glUniformMatrix4fv(p["u_viewProj"], 1, GL_FALSE, glm::value_ptr(plan.viewProj));
  glUniform3fv(p["u_cameraPos"], 1, glm::value_ptr(plan.cameraPos));
  glUniform3fv(p["u_cameraForward"], 1, glm::value_ptr(plan.cameraForward));
  glUniform3fv(p["u_fogColor"], 1, glm::value_ptr(plan.fogColor));
  glUniform2fv(p["u_fog"], 1, glm::value_ptr(plan.fog));
  glDisable(GL_CULL_FACE);
  glBindVertexArray(streamVao_);
}

// Draws one run of the shared sprite vertices; `first` and `count` are in vertices, not sprites. A
// draw without an atlas leaves the texture binding alone.
void GlRenderer::DrawSprites(const SpriteDraw& draw) {
  GlProgram& p = *sprite_;
  glUniform1i(p["u_mode"], draw.mode);
  if (draw.atlas) {
    glUniform1i(p["u_texture"], 0);
    // The unit is chosen before AtlasTexture runs, because on first use that call binds the new
    // texture to the active unit.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, AtlasTexture(*draw.atlas));
  }
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(draw.first), static_cast<GLsizei>(draw.count));
  ++stats_.drawCalls;
}

}  // namespace engine
