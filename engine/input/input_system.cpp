/*
 * Queues injected pointer, touch, mouse and key events and turns them into one frame's input
 * state. Each event that is accepted is reported to the observer and appended to pending_, with
 * touches and mouse button 0 reduced to plain pointer events first. OnInput then takes the whole
 * queue, replays it in order through Latch, which updates held state and press or release edges,
 * and ends with LatchAxes, which needs the summed movement and the final held state.
 */
#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/input/input.h"

namespace engine {

InputSystem::InputSystem() {
  pending_.reserve(kQueueRoom);
  latched_.reserve(kQueueRoom);
}

void InputSystem::SetScreenSize(int width, int height) {
  // At least one pixel each way, since LatchAxes divides by the width.
  screen_ = {std::max(width, 1), std::max(height, 1)};
}

void InputSystem::Inject(const Injected& e) {
  switch (e.kind) {
    case Injected::Down: PointerDown(e.position); break;
    case Injected::Move: PointerMove(e.position); break;
    case Injected::Up: PointerUp(e.position); break;
    case Injected::Button: MouseButton(e.button, e.down); break;
    case Injected::KeyEvent: Key(e.key, e.down); break;
  }
}

void InputSystem::PointerDown(glm::vec2 position) {
  if (observer_) observer_({Injected::Down, position});
  pending_.push_back({Pending::Down, position});
  pointer_ = position;
}

void InputSystem::PointerMove(glm::vec2 position) {
  if (observer_) observer_({Injected::Move, position});
  pending_.push_back({Pending::Move, position});
  pointer_ = position;
}

void InputSystem::PointerUp(glm::vec2 position) {
  if (observer_) observer_({Injected::Up, position});
  pending_.push_back({Pending::Up, position});
  pointer_ = position;
}

void InputSystem::TouchDown(std::int64_t finger, glm::vec2 position) {
  touch_ = true;
  // The finger is ignored until it lands again: if 7 is down and 9 lands, 9 stays without effect
  // even after 7 lifts.
  if (primaryFinger_) return;
  primaryFinger_ = finger;
  PointerDown(position);
}

void InputSystem::TouchMove(std::int64_t finger, glm::vec2 position) {
  if (primaryFinger_ == finger) PointerMove(position);
}

void InputSystem::TouchUp(std::int64_t finger, glm::vec2 position) {
  if (primaryFinger_ != finger) return;
  primaryFinger_.reset();
  PointerUp(position);
}

void InputSystem::MouseButton(int button, bool down) {
  // Button 0 is queued and observed as a pointer event at the last known position, so it must
  // return before the Button path reports it a second time.
  if (button == 0) {
    if (down) PointerDown(pointer_);
    else PointerUp(pointer_);
    return;
  }
  if (observer_) observer_({Injected::Button, pointer_, button, KeyCode::None, down});
  Pending p{Pending::Button, pointer_};
  p.button = button;
  p.down = down;
  pending_.push_back(p);
}

void InputSystem::Key(KeyCode key, bool down) {
  if (observer_) observer_({Injected::KeyEvent, pointer_, 0, key, down});
  Pending p{Pending::KeyEvent, pointer_};
  p.key = key;
  p.down = down;
  pending_.push_back(p);
}

void InputSystem::ReleaseAll() {
  primaryFinger_.reset();
  if (primaryHeld_ || rawHeld_[0]) PointerUp(pointer_);
  // Releases are queued for buttons and keys that are not held too; Latch raises no edge for
  // those. Index 0 is skipped: the pointer covers button 0, and key 0 is None.
  for (int b = 1; b < kButtons; ++b) MouseButton(b, false);
  for (std::size_t k = 1; k < kKeys; ++k) Key(static_cast<KeyCode>(k), false);
}

void InputSystem::OnInput(World& world) {
  // Counted before delivery, so an event injected by a listener during phase 0 already reads
  // latchCount() as 1, the phase that will latch it.
  ++latches_;
  down_.fill(false);
  up_.fill(false);
  keyDown_.fill(false);
  glm::vec2 deltaPx{0.0f};

  // Swap out first: a listener may inject more input, which then counts for the next frame.
  // The two buffers trade places each frame, so delivering input allocates nothing once
  // their capacities have settled.
  std::vector<Pending>& events = latched_;
  // Emptied before the swap, or last frame's events would land in pending_ and be latched again.
  events.clear();
  events.swap(pending_);
  for (const Pending& e : events) Latch(world, e, deltaPx);
  LatchAxes(deltaPx);
}

void InputSystem::Latch(World& world, const Pending& e, glm::vec2& deltaPx) {
  switch (e.kind) {
    case Pending::Down:
      if (primaryHeld_) break;  // a second finger is not the primary pointer
      primaryHeld_ = true;
      rawHeld_[0] = true;
      down_[0] = true;
      // The jump to a new press adds no movement: after an Up at x 100, a Down at 400 and a Move
      // to 410 give 10, not 310.
      framePointer_ = e.position;
      if (listener_) listener_(world, {PointerPhase::Down, e.position});
      break;
    case Pending::Move:
      deltaPx += e.position - framePointer_;
      framePointer_ = e.position;
      if (listener_) listener_(world, {PointerPhase::Move, e.position});
      break;
    case Pending::Up:
      if (!primaryHeld_) break;
      deltaPx += e.position - framePointer_;
      framePointer_ = e.position;
      primaryHeld_ = false;
      rawHeld_[0] = false;
      up_[0] = true;
      if (listener_) listener_(world, {PointerPhase::Up, e.position});
      break;
    case Pending::Button:
      if (e.button <= 0 || e.button >= kButtons) break;
      if (e.down && !rawHeld_[e.button]) down_[e.button] = true;
      if (!e.down && rawHeld_[e.button]) up_[e.button] = true;
      rawHeld_[e.button] = e.down;
      break;
    case Pending::KeyEvent: {
      std::size_t i = Index(e.key);
      // Index maps unknown keys to 0, so slot 0 stays false and queries for them do too.
      if (i == 0) break;
      // A repeated press of a held key raises no new edge.
      if (e.down && !keyHeld_[i]) keyDown_[i] = true;
      keyHeld_[i] = e.down;
      break;
    }
  }
}

void InputSystem::LatchAxes(glm::vec2 deltaPx) {
  auto held = [this](KeyCode k) { return keyHeld_[Index(k)] ? 1.0f : 0.0f; };
  keys_.x = std::clamp(held(KeyCode::RightArrow) + held(KeyCode::D) - held(KeyCode::LeftArrow) - held(KeyCode::A), -1.0f, 1.0f);
  keys_.y = std::clamp(held(KeyCode::UpArrow) + held(KeyCode::W) - held(KeyCode::DownArrow) - held(KeyCode::S), -1.0f, 1.0f);

  // Screen y grows downwards; the axis grows upwards. Both axes are measured in screen
  // widths so that a drag means the same on a tall and on a wide window.
  const float perPixel = Input::kPointerAxisPerScreenWidth / static_cast<float>(screen_.x);
  // With a width of 540, a 54 pixel drag gives a tenth of kPointerAxisPerScreenWidth.
  axes_ = {deltaPx.x * perPixel, -deltaPx.y * perPixel};

  const bool steeringKey = keys_.x != 0.0f || keys_.y != 0.0f;
  const bool wasKeyboardDrag = keyboardDrag_;
  // The real pointer wins over the keys. Waiting out the frame of its release keeps that release
  // and the keyboard's press of button 0 in separate frames.
  keyboardDrag_ = steeringKey && !rawHeld_[0] && !up_[0];
  if (keyboardDrag_) {
    axes_ += keys_ * (Input::kKeyboardWidthsPerSecond * Input::kPointerAxisPerScreenWidth * Time::deltaTime);
    if (!wasKeyboardDrag) down_[0] = true;
  } else if (wasKeyboardDrag && !rawHeld_[0]) {
    // If a real press took over, button 0 is still held and no release is due.
    up_[0] = true;
  }
  held_ = rawHeld_;
  held_[0] = rawHeld_[0] || keyboardDrag_;
}

}  // namespace engine
