/*
 * Create opens a hidden window with its context and renderer, Attach connects them to a World, and
 * once that world has drawn, the read methods fetch the picture. Reads go to whatever context is
 * current: Create and the destructor make this one current, the read methods don't. The size is
 * taken once, in Create, and then serves the render target, the input and UI screens and the reads
 * alike.
 */
#pragma once
// An offscreen GL ES 3.0 context through SDL's offscreen video driver, with a renderer the
// World draws into: what the renderer's pixel tests need of a window, without the app
// layer (its window has tests of its own).
#include <SDL2/SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/result.h"
#include "engine/render/gl.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {

class OffscreenSurface {
 public:
  using Surface = OffscreenSurface;
  static Result<std::unique_ptr<OffscreenSurface>> Create(int width, int height) {
    // SDL picks its driver during video init, so the hint must come first; override priority lets
    // it win over an environment variable.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(SDL_GetError());
    // Made only after init succeeded, so the destructor's SDL_QuitSubSystem has an init to match.
    // From here on an early return cleans up whatever was opened.
    std::unique_ptr<OffscreenSurface> s(new OffscreenSurface());
    // GL attributes are global to SDL and are read when the window and context are created, so
    // they are reset and set before both.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // for the fragment count
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    s->window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (s->window_) s->context_ = SDL_GL_CreateContext(s->window_);
    // Covers both failures, since without a window the context stays null.
    if (!s->context_) return Fail(SDL_GetError());
    SDL_GL_MakeCurrent(s->window_, s->context_);
    SDL_GL_GetDrawableSize(s->window_, &s->size_.x, &s->size_.y);
    s->renderer_ = std::make_shared<GlRenderer>();
    return s;
  }
  ~OffscreenSurface() {
    if (context_) {
      // Another surface may have become current since. The renderer is let go before the context
      // is deleted, because GL objects can only be freed while their context exists.
      SDL_GL_MakeCurrent(window_, context_);
      renderer_.reset();
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The renderer, input and UI of `world` on this surface; the pointer drives the UI.
  void Attach(World& world) {
    world.System<InputSystem>().SetScreenSize(size_.x, size_.y);
    world.System<RenderSystem>().SetTarget(renderer_, size_);
    world.System<ui::UISystem>().SetScreenSize(static_cast<float>(size_.x), static_cast<float>(size_.y));
    // Captures nothing and takes the world from its argument, so the listener doesn't depend on
    // this surface staying alive.
    world.System<InputSystem>().SetPointerListener([](World& w, const InputSystem::PointerEvent& e) {
      auto& ui = w.System<ui::UISystem>();
      if (e.phase == InputSystem::PointerPhase::Down) ui.PointerDown(e.position.x, e.position.y);
      else if (e.phase == InputSystem::PointerPhase::Move) ui.PointerMove(e.position.x, e.position.y);
      else ui.PointerUp(e.position.x, e.position.y);
      ui.DispatchPending();
    });
  }

  glm::ivec2 drawableSize() const { return size_; }
  GlRenderer& renderer() { return *renderer_; }

  // x, y from the top left.
  glm::u8vec4 ReadPixel(int x, int y) const {
    // Coordinates outside are pulled to the nearest edge: on a 32 pixel wide surface, x = 32 reads
    // column 31.
    x = std::clamp(x, 0, size_.x - 1);
    y = std::clamp(y, 0, size_.y - 1);
    std::uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so at height 32 the top row, y = 0, is GL's row 31.
    glReadPixels(x, size_.y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], 255};
  }

  // RGBA bytes, bottom row first (GL's order), alpha 255.
  std::vector<std::uint8_t> ReadPixels() const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
  }

  bool SaveScreenshot(const std::filesystem::path& file) const {
    const auto rgba = ReadPixels();
    // The flip turns GL's bottom-first rows the right way up. It is a global stb setting, so it is
    // put back to 0 for other writers.
    stbi_flip_vertically_on_write(1);
    const bool ok = stbi_write_png(file.string().c_str(), size_.x, size_.y, 4, rgba.data(), size_.x * 4) != 0;
    stbi_flip_vertically_on_write(0);
    return ok;
  }

 private:
  OffscreenSurface() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::shared_ptr<GlRenderer> renderer_;
  glm::ivec2 size_{0};
};

}  // namespace engine::testing
