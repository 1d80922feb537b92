#pragma once
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/world_system.h"
#include "engine/render/frame_planner.h"
#include "engine/render/gl_renderer.h"

namespace engine {

// The render phase of a World: plans the frame (FramePlanner: the scene from the World's
// RenderScene, then the UI of engine/ui) and has the GL renderer of the window it is
// attached to (AppWindow::Attach) draw it. Without a window, or once the window is gone,
// it plans and draws nothing, so headless runs without a context behave the same.
class RenderSystem : public WorldSystem {
 public:
  // Extra screen-space drawing after the scene and the UI (debug overlays).
  using OverlayPass = std::function<void(World&, GlRenderer&, glm::ivec2 size)>;

  void SetTarget(std::weak_ptr<GlRenderer> renderer, glm::ivec2 size);
  void SetTargetSize(glm::ivec2 size) { size_ = size; }
  // The part of the target the World is drawn in (x, y from the top left, width, height;
  // ui::PortraitView for a window); empty for the whole target.
  void SetView(glm::ivec4 view) { view_ = view; }
  glm::ivec2 targetSize() const { return size_; }
  bool hasTarget() const { return !renderer_.expired(); }
  void SetOverlayPass(OverlayPass pass) { overlay_ = std::move(pass); }

  // Frames drawn so far and what the last one drew.
  std::int64_t framesDrawn() const { return frames_; }
  RenderStats lastStats() const { return stats_; }
  // The plan of the last frame drawn.
  const FramePlan& lastPlan() const { return planner_.plan(); }

  void OnRender(World& world) override;

 private:
  std::weak_ptr<GlRenderer> renderer_;
  glm::ivec2 size_{540, 960};
  glm::ivec4 view_{0};
  OverlayPass overlay_;
  FramePlanner planner_;
  std::int64_t frames_ = 0;
  RenderStats stats_;
};

}  // namespace engine
