#include "engine/app/sdl/app_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/app/frame_capture.h"
#include "engine/app/pointer_to_ui.h"
#include "engine/app/sdl/sdl_input.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/render/gl.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {
// A software GL (llvmpipe) gives every frame's streamed buffers and binned scene fresh
// heap blocks and frees them again. With glibc's defaults each free at the top of the heap
// hands the pages back to the kernel and the next frame faults them in again, which cost
// the drawing thread more than the frame's own planning. Keep the heap's pages instead:
// the frames' peak is a few megabytes.
void KeepHeapAcrossFrames() {
#if defined(__GLIBC__)
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)kept;
#endif
}
}  // namespace

Result<std::unique_ptr<AppWindow>> AppWindow::Create(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384)
    return Fail("window size " + std::to_string(options.width) + "x" + std::to_string(options.height) + " is out of range");
  // Headless always means offscreen; otherwise whatever SDL_VIDEODRIVER asks for (or
  // SDL's own choice), also after a headless window earlier in the same process.
  if (options.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return Fail(std::string("cannot open a window (") + SDL_GetError() + ")" +
                (options.headless ? "" : "; without a display, run with --headless"));
  KeepHeapAcrossFrames();
  std::unique_ptr<AppWindow> w(new AppWindow(options));
  const int samples = options.msaa >= 0 ? options.msaa : (options.headless ? 0 : 4);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.headless) flags |= SDL_WINDOW_HIDDEN;
  for (int attempt = samples > 0 ? 0 : 1; attempt < 2 && !w->context_; ++attempt) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (options.stencil) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attempt == 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attempt == 0 ? samples : 0);
    if (w->window_) SDL_DestroyWindow(w->window_);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
    if (!w->window_) continue;
    w->context_ = SDL_GL_CreateContext(w->window_);
  }
  if (!w->window_ || !w->context_)  // the destructor releases what was made
    return Fail(std::string("cannot create an OpenGL ES 3.0 context (") + SDL_GetError() + ")");
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(options.vsync && !options.headless ? 1 : 0);
  try {
    w->renderer_ = std::make_shared<GlRenderer>();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  w->UpdateSizes(nullptr);
  return w;
}

// Also runs on a half-built window when Create gives up, so the context and the window are each
// checked before release.
AppWindow::~AppWindow() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.reset();  // its GL objects go while their context is current
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string AppWindow::rendererName() const {
  // Needs the context to be current; a null string is shown as "?".
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + ", " + (v ? v : "?") + ", SDL video driver " +
         (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
}

void AppWindow::UpdateSizes(World* world) {
  SDL_GetWindowSize(window_, &windowSize_.x, &windowSize_.y);
  SDL_GL_GetDrawableSize(window_, &drawableSize_.x, &drawableSize_.y);
  if (drawableSize_.x <= 0 || drawableSize_.y <= 0) drawableSize_ = windowSize_;
  if (world) {
    world->System<InputSystem>().SetScreenSize(drawableSize_.x, drawableSize_.y);
    // The game stays portrait: a wide window shows it in a centred column.
    auto& ui = world->System<ui::UISystem>();
    ui.SetScreenSize(static_cast<float>(drawableSize_.x), static_cast<float>(drawableSize_.y));
    ui.SetView(ui::PortraitView(glm::vec2(drawableSize_)));
    // A desktop window has no notch nor home bar: all of it is safe (SDL 2 tells of no
    // display cut-outs), said again on every resize so the menus follow it.
    ui.SetSafeArea(0.0f, 0.0f, static_cast<float>(drawableSize_.x), static_cast<float>(drawableSize_.y));
    const ui::ScreenRect v = ui.view();
    world->System<RenderSystem>().SetTarget(renderer_, drawableSize_);
    world->System<RenderSystem>().SetView(glm::ivec4(v.x, v.y, v.width, v.height));
  }
}

void AppWindow::Attach(World& world) {
  UpdateSizes(&world);
  ConnectPointerToUi(world);
}

// Does nothing unless drawOnRequest is set. Then a frame nobody asked for gets an empty renderer
// pointer as its target, and the next requested one gets the renderer back.
void AppWindow::RequestDraw(World& world, bool draw) {
  if (!options_.drawOnRequest) return;
  auto& render = world.System<RenderSystem>();
  if (draw) render.SetTarget(renderer_, drawableSize_);
  else render.SetTarget({}, drawableSize_);
}

void AppWindow::SetPaused(World& world, bool paused) {
  // Only changes pass: losing focus and then being minimised gives one pause, and the resume waits
  // until both are undone.
  if (paused == paused_) return;
  paused_ = paused;
  // The release of anything held now would never arrive.
  if (paused) world.System<InputSystem>().ReleaseAll();
  world.NotifyApplicationPause(paused);
}

bool AppWindow::PumpEvents(World& world) {
  if (quit_) return false;
  InputSystem& input = world.System<InputSystem>();
  // Mouse events arrive in window points. A window 540 wide with a drawable 1080 wide gives 2, so
  // a click at x 100 becomes pixel 200.
  const float sx = windowSize_.x > 0 ? static_cast<float>(drawableSize_.x) / static_cast<float>(windowSize_.x) : 1.0f;
  const float sy = windowSize_.y > 0 ? static_cast<float>(drawableSize_.y) / static_cast<float>(windowSize_.y) : 1.0f;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      // The loop goes on after a quit, so the rest of the queue is still handled. The World is
      // notified once, below the loop; later calls return at the top.
      quit_ = true;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: minimized_ = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: UpdateSizes(&world); break;
        default: break;
      }
      SetPaused(world, !focused_ || minimized_);
      continue;
    }
    // Repeats are skipped, so holding F12 takes one picture. The key still goes on to the input
    // system.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat) screenshotRequested_ = true;
    FeedSdlEvent(input, e, sx, sy);
  }
  if (quit_) {
    world.NotifyApplicationQuit();
    return false;
  }
  return true;
}

void AppWindow::Present() {
  // Must come before the swap, after which the back buffer's contents are undefined. The flag is
  // cleared first, so a failed save is not tried again each frame.
  if (screenshotRequested_) {
    screenshotRequested_ = false;
    std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", std::localtime(&now));
    // The counter keeps two pictures taken within the same second from sharing a name.
    auto file = Application::PersistentDataPath() / "Screenshots" /
                ("beeline-" + std::string(stamp) + "-" + std::to_string(++screenshotCount_) + ".png");
    if (SaveScreenshot(file)) {
      lastScreenshot_ = file;
      Log::System(LogLevel::Info, "screenshot saved to " + file.string());
    }
  }
  SDL_GL_SwapWindow(window_);

  // Any explicit paceFrames of 0 or more overrides the headless default; a target rate of 0 or
  // less turns pacing off as well.
  const bool pace = options_.paceFrames >= 0 ? options_.paceFrames != 0 : !options_.headless;
  const int fps = Application::TargetFrameRate();
  if (pace && fps > 0) {
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / fps);
    const auto now = std::chrono::steady_clock::now();
    // After a long stall start afresh instead of rushing to catch up.
    if (nextFrame_ < now - period) nextFrame_ = now;
    else std::this_thread::sleep_until(nextFrame_);
    // Counts from the due time, not from now, so small delays do not add up. At 50 fps the period
    // is 20 ms: a frame 5 ms late does not sleep, and the next is due 15 ms later.
    nextFrame_ += period;
  }
}

std::vector<std::uint8_t> AppWindow::ReadPixels() const { return ReadFramePixels(drawableSize_); }

glm::u8vec4 AppWindow::ReadPixel(int x, int y) const { return ReadFramePixel(drawableSize_, x, y); }

bool AppWindow::SaveScreenshot(const std::filesystem::path& file) {
  return WriteFramePng(file, drawableSize_, ReadPixels());
}

}  // namespace engine
