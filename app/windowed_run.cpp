/*
 * Opens a window or an offscreen surface, loads the scene into a fresh World and drives it frame
 * by frame. Each pass pumps events, picks a time step, calls the caller's hook, ticks the world,
 * and only then reads back and presents the picture. The window and the screenshot decide the exit
 * code.
 */
#include "app/windowed_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/render/app_window.h"

int RunWindowed(const AppOptions& options, std::string_view scene, bool offscreen,
                const std::function<void(engine::World&, int frame)>& perFrame) {
  engine::WindowOptions w;
  w.width = options.windowWidth;
  w.height = options.windowHeight;
  w.headless = offscreen;
  std::string error;
  auto window = engine::AppWindow::Create(w, error);
  if (!window) {
    std::fprintf(stderr, "beeline: %s\n", error.c_str());
    return 1;
  }
  engine::Time::UseRealClock(!offscreen);
  engine::World world;
  window->Attach(world);
  world.LoadScene(scene);
  std::printf("beeline: %s in a %dx%d %s (%s)\n", std::string(scene).c_str(), window->drawableSize().x,
              window->drawableSize().y, offscreen ? "offscreen frame" : "window", window->rendererName().c_str());

  // -1 stands for no limit, which the loop condition tests as frames < 0.
  const int frames = options.frames >= 0 ? options.frames : (offscreen ? 60 : -1);
  const int shotFrame = options.frames >= 0 ? options.frames : 60;
  auto last = std::chrono::steady_clock::now();
  int frame = 0;
  bool shotOk = true;
  // PumpEvents comes last, so it is not called again once the frame count is reached.
  while ((frames < 0 || frame < frames) && engine::Application::IsPlaying() && window->PumpEvents(world)) {
    float dt = 1.0f / 60.0f;
    if (!offscreen) {
      const auto now = std::chrono::steady_clock::now();
      // A long stall (a dragged window, a breakpoint) must not become one huge step.
      dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
      last = now;
    }
    // The hook sees frames from 0, while the screenshot test after the increment counts from 1:
    // with --frames 60 the last hook call gets 59 and the shot is taken in that same pass.
    if (perFrame) perFrame(world, frame);
    world.Tick(dt);
    ++frame;
    // Read back before Present: after the swap the back buffer holds nothing defined.
    if (!options.screenshot.empty() && frame == std::max(shotFrame, 1)) shotOk = window->SaveScreenshot(options.screenshot);
    window->Present();
  }
  // Still playing here means the frame count or PumpEvents ended the loop, so the world has yet to
  // be told of the quit.
  if (engine::Application::IsPlaying()) world.NotifyApplicationQuit();
  if (!options.screenshot.empty()) {
    if (!shotOk) return 1;
    if (frame >= std::max(shotFrame, 1)) std::printf("beeline: screenshot of frame %d saved to %s\n", std::max(shotFrame, 1), options.screenshot.c_str());
  }
  return 0;
}
