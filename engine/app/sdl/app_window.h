#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/app/app_backend.h"
#include "engine/app/frame_clock.h"
#include "engine/platform/result.h"
#include "engine/render/gl_renderer.h"

struct SDL_Window;

namespace engine {

class World;

struct WindowOptions {
  int width = 540;   // window size in points; portrait by default
  int height = 960;
  std::string title = "Beeline";
  // Renders through SDL's offscreen video driver (EGL on Mesa): real frames, no display.
  bool headless = false;
  bool resizable = true;
  bool vsync = true;
  bool highDpi = true;
  // Multisample anti-aliasing samples; -1 picks 4 for a window and none headless.
  int msaa = -1;
  // Sleep in Present to hold Application::TargetFrameRate(); -1 picks "not headless".
  int paceFrames = -1;
  // Draw only the frames RequestDraw asks for (a headless run that takes one picture);
  // otherwise every frame is drawn.
  bool drawOnRequest = false;
  // An 8-bit stencil buffer beside the depth buffer (the fragment count of a debug tool).
  bool stencil = false;
};

// The app's window and its OpenGL ES 3.0 context, through SDL2: the desktop backend of the
// app layer (a headless one renders offscreen, on a simulated clock).
//
//   auto window = AppWindow::Create(options);   // or the reason it cannot open
//   (*window)->Attach(world);                   // input, renderer, screen size
//   while (window->PumpEvents(world)) { world.Tick(dt); window->Present(); }
//
// PumpEvents feeds input to the World's InputSystem, sends the app pause notification
// when the window loses focus or is minimised (and the resume when it comes back), and on
// close sends NotifyApplicationQuit and returns false. F12 saves a screenshot (at the next
// Present) into <data folder>/Screenshots.
class AppWindow : public AppBackend {
 public:
  static Result<std::unique_ptr<AppWindow>> Create(const WindowOptions& options);
  ~AppWindow() override;
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // Adds the InputSystem and the RenderSystem to `world` and points them at this window.
  void Attach(World& world) override;
  bool PumpEvents(World& world) override;
  float NextFrameDelta() override { return clock_.Next(); }
  void RequestDraw(World& world, bool draw) override;
  // Shows the frame drawn by the last Tick and keeps the frame rate.
  void Present() override;

  // The frame just drawn (call after Tick, before Present), as an RGBA PNG. Creates the
  // folder; false with a logged error when the file cannot be written.
  [[nodiscard]] bool SaveScreenshot(const std::filesystem::path& file) override;
  std::string description() const override { return " on " + rendererName(); }
  // RGBA bytes of the frame just drawn, top row first.
  std::vector<std::uint8_t> ReadPixels() const;
  glm::u8vec4 ReadPixel(int x, int y) const;  // x, y in drawable pixels from the top left

  glm::ivec2 windowSize() const { return windowSize_; }
  glm::ivec2 drawableSize() const { return drawableSize_; }
  bool headless() const { return options_.headless; }
  bool paused() const { return paused_; }
  GlRenderer& renderer() { return *renderer_; }
  std::string rendererName() const;
  // Where the last F12 screenshot went (empty before the first).
  const std::filesystem::path& lastScreenshot() const { return lastScreenshot_; }

 private:
  explicit AppWindow(const WindowOptions& options) : options_(options), clock_(options.headless) {}
  void UpdateSizes(World* world);
  void SetPaused(World& world, bool paused);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::shared_ptr<GlRenderer> renderer_;
  glm::ivec2 windowSize_{0}, drawableSize_{0};
  bool focused_ = true, minimized_ = false, paused_ = false, quit_ = false;
  bool screenshotRequested_ = false;
  int screenshotCount_ = 0;
  std::filesystem::path lastScreenshot_;
  std::chrono::steady_clock::time_point nextFrame_{};
  FrameClock clock_{true};
};

}  // namespace engine
