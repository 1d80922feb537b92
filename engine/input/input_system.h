#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world_system.h"
#include "engine/input/key_code.h"

namespace engine {

// Collects pointer and keyboard events (from the window, or injected by tests and headless
// runs) and latches them into the frame's input state in the input phase, so every
// component sees the same input during one frame. Events that arrive between two frames
// all count for the next one: a press and release within one frame is still a click.
//
// Coordinates are screen pixels, origin top left, in the space of SetScreenSize (the
// drawable size of the window). Pointer listeners (the UI) receive the primary pointer's
// events in the same order, in the input phase.
class InputSystem : public WorldSystem {
 public:
  enum class PointerPhase { Down, Move, Up };
  struct PointerEvent {
    PointerPhase phase;
    glm::vec2 position;
  };
  using PointerListener = std::function<void(World&, const PointerEvent&)>;
  // One injected event, as it arrived (a recording of a run keeps these).
  struct Injected {
    enum Kind { Down, Move, Up, Button, KeyEvent } kind;
    glm::vec2 position{};
    int button = 0;
    KeyCode key = KeyCode::None;
    bool down = false;
  };
  using InjectionObserver = std::function<void(const Injected&)>;

  // The queues have room for a busy frame's events from the start, so that the first
  // drags of a level do not grow them.
  static constexpr std::size_t kQueueRoom = 64;
  InputSystem();

  void SetScreenSize(int width, int height);
  glm::ivec2 screenSize() const { return screen_; }

  // Primary pointer (mouse button 0 or the first finger).
  void PointerDown(glm::vec2 position);
  void PointerMove(glm::vec2 position);
  void PointerUp(glm::vec2 position);
  void PointerUp() { PointerUp(pointer_); }
  // Touches by finger id: the first finger down is the primary pointer until it lifts;
  // fingers that land while it is down are ignored, so they neither steer nor end its drag.
  void TouchDown(std::int64_t finger, glm::vec2 position);
  void TouchMove(std::int64_t finger, glm::vec2 position);
  void TouchUp(std::int64_t finger, glm::vec2 position);
  // Other mouse buttons (1 right, 2 middle): held state only.
  void MouseButton(int button, bool down);
  void Key(KeyCode key, bool down);
  // Forgets held keys and buttons (focus lost: the release will never arrive).
  void ReleaseAll();
  void SetTouchSupported(bool supported) { touch_ = supported; }

  // Hears every event as it is injected, before it is latched.
  void SetInjectionObserver(InjectionObserver observer) { observer_ = std::move(observer); }
  // Injects a recorded event as it was first injected.
  void Inject(const Injected& e);
  // Input phases run so far: an event injected now is latched by input phase number
  // latchCount() (counting from 0), whether it came before a frame or during one.
  long long latchCount() const { return latches_; }

  // One listener for the primary pointer's events, replayed in the input phase.
  void SetPointerListener(PointerListener listener) { listener_ = std::move(listener); }

  // The frame state, as Input reads it.
  bool button(int b) const { return b >= 0 && b < kButtons && held_[b]; }
  bool buttonDown(int b) const { return b >= 0 && b < kButtons && down_[b]; }
  bool buttonUp(int b) const { return b >= 0 && b < kButtons && up_[b]; }
  bool key(KeyCode k) const { return keyHeld_[Index(k)]; }
  bool keyDown(KeyCode k) const { return keyDown_[Index(k)]; }
  glm::vec2 pointerAxes() const { return axes_; }   // "Mouse X", "Mouse Y"
  glm::vec2 keyboardAxes() const { return keys_; }  // "Horizontal", "Vertical"
  glm::vec2 pointerPosition() const { return framePointer_; }
  bool touchSupported() const { return touch_; }

  void OnInput(World& world) override;

 private:
  static constexpr int kButtons = 3;
  static constexpr int kKeys = 13;
  static std::size_t Index(KeyCode k) {
    auto i = static_cast<std::size_t>(k);
    return i < kKeys ? i : 0;
  }
  struct Pending {
    enum Kind { Down, Move, Up, Button, KeyEvent } kind;
    glm::vec2 position{};
    int button = 0;
    KeyCode key = KeyCode::None;
    bool down = false;
  };
  // One event of the frame being latched; pointer movement adds to `deltaPx`.
  void Latch(World& world, const Pending& e, glm::vec2& deltaPx);
  // The axes from this frame's pointer movement, and the steering keys as a drag of their own.
  void LatchAxes(glm::vec2 deltaPx);

  glm::ivec2 screen_{540, 960};
  std::vector<Pending> pending_;
  std::vector<Pending> latched_;  // the events of the frame being latched
  glm::vec2 pointer_{0.0f};       // latest position, pending events included
  glm::vec2 framePointer_{0.0f};  // position at the end of the last latched frame
  bool primaryHeld_ = false;      // as of the last latched event
  std::array<bool, kButtons> held_{}, down_{}, up_{}, rawHeld_{};
  std::array<bool, kKeys> keyHeld_{}, keyDown_{};
  glm::vec2 axes_{0.0f}, keys_{0.0f};
  bool touch_ = false;
  std::optional<std::int64_t> primaryFinger_;
  bool keyboardDrag_ = false;  // button 0 held only because a steering key is
  PointerListener listener_;
  InjectionObserver observer_;
  long long latches_ = 0;
};

}  // namespace engine
