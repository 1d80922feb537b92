#pragma once
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/app/app_backend.h"
#include "engine/app/frame_clock.h"
#include "engine/platform/result.h"
#include "engine/render/gl_renderer.h"

namespace engine {

// The browser's backend: a full-page canvas at the device's pixel ratio with a WebGL 2
// context, the UI's safe area from the page's safe-area insets (at start, on a resize and
// on an orientation change), touch (the first finger is the pointer; the page gets no mouse events made up
// from touches), mouse and keys; the page going hidden is the app's pause (the game saves
// then), leaving the page its quit. A lost WebGL context pauses the game where it stands
// (no frame runs, the page says so in a line) until the browser restores it; the GL
// objects are then made again and the game goes on. The frame is the browser's animation frame: Run
// returns at once and the page calls the frame callback from then on.
class WebBackend : public AppBackend {
 public:
  // `canvas` is a CSS selector; the reason when there is no WebGL 2.
  static Result<std::unique_ptr<WebBackend>> Create(const std::string& canvas);
  ~WebBackend() override;

  void Attach(World& world) override;
  bool PumpEvents(World& world) override;
  float NextFrameDelta() override { return clock_.Next(); }
  void RequestDraw(World&, bool) override {}
  void Present() override {}
  [[nodiscard]] bool SaveScreenshot(const std::filesystem::path& file) override;
  std::string description() const override;
  void Run(const std::function<bool()>& frame, const std::function<void()>& finished) override;

  glm::ivec2 drawableSize() const { return drawable_; }
  float pixelRatio() const { return ratio_; }

  // Called from the page's event handlers.
  void OnVisibility(bool hidden);
  void OnLeave();
  void OnContextLost();
  void OnContextRestored();
  // A resize or an orientation change: the safe area is read again before the next frame.
  void OnLayoutChange();
  World* world() const { return world_; }
  bool contextLost() const { return contextLost_; }

 private:
  explicit WebBackend(std::string canvas) : canvas_(std::move(canvas)) {}
  void UpdateSize();
  // The UI's safe area from the page's safe-area insets.
  void UpdateSafeArea();
  // Paused while the page is hidden or the context is lost.
  void UpdatePause();
  void RegisterEvents();
  static void Tick(void* self);

  std::string canvas_;
  int context_ = 0;
  std::shared_ptr<GlRenderer> renderer_;
  World* world_ = nullptr;
  glm::ivec2 drawable_{1, 1};
  glm::dvec2 css_{0.0};
  float ratio_ = 1.0f;
  glm::vec4 safeArea_{-1.0f};
  bool safeAreaDirty_ = true;
  bool paused_ = false, hidden_ = false, contextLost_ = false;
  bool quit_ = false, running_ = false, firstFrameShown_ = false;
  FrameClock clock_{false};
  std::function<bool()> frame_;
  std::function<void()> finished_;
};

}  // namespace engine
