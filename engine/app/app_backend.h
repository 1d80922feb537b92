#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class World;

// Where the app's frames come from and go to: a platform's window, events and clock. The
// game's frame is a callback that the backend calls once per frame (Run); it never waits
// for anything between frames, so a browser's animation frame can drive it as well as a
// desktop loop.
//
//   backend->Attach(world);
//   backend->Run([&] { return app.Frame(); }, [&] { app.Finish(); });
class AppBackend {
 public:
  virtual ~AppBackend() = default;

  // Points the World's input, renderer and UI at this backend's screen.
  virtual void Attach(World& world) = 0;
  // Feeds the events since the last frame to the World; false once the app is to quit
  // (NotifyApplicationQuit has then been sent).
  virtual bool PumpEvents(World& world) = 0;
  // Game seconds the coming frame covers: the real time since the last one, or a fixed
  // step on a simulated clock.
  virtual float NextFrameDelta() = 0;
  // Whether the coming frame is to be drawn. A backend that draws only on request (a
  // headless run with a picture to take) draws the frames asked for and no others.
  virtual void RequestDraw(World& world, bool draw) = 0;
  // Shows the frame drawn by the last Tick.
  virtual void Present() = 0;
  // Saves the frame just drawn (after Tick, before Present) as a PNG; false when there is
  // no picture or the file cannot be written.
  [[nodiscard]] virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
  // What draws the frames, for the start-up line (" headless" when nothing does).
  virtual std::string description() const = 0;

  // Calls `frame` once per frame until it returns false, then `finished`. The desktop
  // backends loop here; a browser's returns at once and lets the page schedule frames.
  virtual void Run(const std::function<bool()>& frame, const std::function<void()>& finished);
};

}  // namespace engine
