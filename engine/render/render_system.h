#pragma once
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/world_system.h"
#include "engine/render/gl_renderer.h"

namespace engine {

// The render phase of a World: draws the scene, then the UI (engine/ui), through the GL renderer of
// the window it is attached to (AppWindow::Attach). Without a window, or once the
// window is gone, it draws nothing, so headless runs without a context behave the same.
class RenderSystem : public WorldSystem {
 public:
  // Extra screen-space drawing after the scene and the UI (debug overlays).
  using OverlayPass = std::function<void(World&, GlRenderer&, glm::ivec2 size)>;

  void SetTarget(std::weak_ptr<GlRenderer> renderer, glm::ivec2 size);
  void SetTargetSize(glm::ivec2 size) { size_ = size; }
  glm::ivec2 targetSize() const { return size_; }
  bool hasTarget() const { return !renderer_.expired(); }
  void SetOverlayPass(OverlayPass pass) { overlay_ = std::move(pass); }

  // Frames drawn so far and what the last one drew.
  std::int64_t framesDrawn() const { return frames_; }
  RenderStats lastStats() const { return stats_; }

  void OnRender(World& world) override;

 private:
  std::weak_ptr<GlRenderer> renderer_;
  glm::ivec2 size_{540, 960};
  OverlayPass overlay_;
  std::int64_t frames_ = 0;
  RenderStats stats_;
};

}  // namespace engine
