/*
 * Turns SDL mouse, finger and key events into InputSystem calls, keeping no state of its own.
 * Mouse positions are scaled from window points and finger positions from the InputSystem's screen
 * size, so both end up in the same pixels. An input event that is dropped or has no mapping still
 * returns true.
 */
#include "engine/app/sdl/sdl_input.h"

#include <SDL2/SDL.h>

#include <cstdint>

#include "engine/input/input_system.h"

namespace engine {
namespace {

// Keycodes follow the keyboard layout, not the physical position. Keys not listed give None, which
// FeedSdlEvent drops.
KeyCode MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_a: return KeyCode::A;
    case SDLK_d: return KeyCode::D;
    case SDLK_w: return KeyCode::W;
    case SDLK_s: return KeyCode::S;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_F12: return KeyCode::F12;
    default: return KeyCode::None;
  }
}

}  // namespace

bool FeedSdlEvent(InputSystem& input, const SDL_Event& e, float sx, float sy) {
  const glm::vec2 screen = glm::vec2(input.screenSize());
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      glm::vec2 p(static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy);
      // SDL counts left 1, middle 2, right 3; here left is 0, right 1, middle 2. Extra buttons
      // become -1 and are dropped.
      int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) return true;
      if (b == 0) {
        if (e.type == SDL_MOUSEBUTTONDOWN) input.PointerDown(p);
        else input.PointerUp(p);
      } else {
        input.MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      input.PointerMove({static_cast<float>(e.motion.x) * sx, static_cast<float>(e.motion.y) * sy});
      return true;
    // Touch coordinates are normalised to the window.
    case SDL_FINGERDOWN:
      // On a screen 1080 pixels wide, x 0.25 becomes 270; sx and sy play no part here.
      input.TouchDown(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      return true;
    case SDL_FINGERMOTION:
      input.TouchMove(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      return true;
    case SDL_FINGERUP:
      input.TouchUp(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key repeats its down event, which would otherwise reach the game as new presses.
      if (e.key.repeat) return true;
      KeyCode k = MapKey(e.key.keysym.sym);
      if (k != KeyCode::None) input.Key(k, e.type == SDL_KEYDOWN);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine
