#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/world_system.h"
#include "engine/ui/text.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

class Canvas;
class Graphic;
class SafeArea;
class Selectable;

// A rectangle on the screen in pixels: origin top-left, +Y down.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(const glm::vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
};

// The part of a screen that shows the game, which stays portrait at any window shape: the
// whole screen up to 3:4 (width to height); on a wider one a centred column of 3:4, so the
// menus parked to the sides stay out of sight.
ScreenRect PortraitView(glm::vec2 screen);
constexpr float kWidestPortraitAspect = 3.0f / 4.0f;

// One thing for the renderer to draw, in back-to-front order.
struct DrawItem {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  const Graphic* graphic = nullptr;
  const Text* text = nullptr;  // for Kind::Text: content
  ScreenRect rect;             // the final rectangle, scale of a pressed button included
  glm::vec4 color{1};          // pressed darkening included
  float cornerRadius = 0;      // pixels
  float fontSize = 0;          // pixels
  TextAlignment alignment = TextAlignment::Center;
  bool pressed = false;        // belongs to a button held down
  const Canvas* canvas = nullptr;
};

// The UI of one World: the screen, its canvases, pointer dispatch and layout.
//
// Pointer input arrives in screen pixels (origin top-left, +Y down) through PointerDown,
// PointerMove and PointerUp; it is queued and dispatched in the input phase of the next
// frame (or at once by DispatchPending). A press goes to the topmost raycast target under
// the pointer and from there to its nearest widget (the object itself or an ancestor); a
// target with no widget above it swallows the press. A press and a release over the same
// widget are a click. Menus parked off screen lie outside every pointer position, so they
// receive nothing; a widget under a closed InputGroup takes no press and no click, and
// each event sees the UI as the events before it in the same frame left it.
class UISystem final : public WorldSystem {
 public:
  // Also makes the whole screen the view.
  void SetScreenSize(float width, float height);
  glm::vec2 screenSize() const { return screen_; }
  // The part of the screen the canvases cover (PortraitView for the app's window); presses
  // outside it reach nothing and nothing is drawn outside it.
  void SetView(const ScreenRect& view);
  const ScreenRect& view() const { return view_; }
  // The part of the screen free of notches and rounded corners, in screen pixels; the
  // whole screen unless the platform says otherwise.
  void SetSafeArea(float x, float y, float width, float height);
  void ResetSafeArea();
  glm::vec4 safeArea() const;

  void PointerDown(float x, float y) { queue_.push_back({Kind::Down, {x, y}}); }
  void PointerMove(float x, float y) { queue_.push_back({Kind::Move, {x, y}}); }
  void PointerUp(float x, float y) { queue_.push_back({Kind::Up, {x, y}}); }
  void DispatchPending();
  void OnInput(World&) override { DispatchPending(); }

  // Called on every button click before the button's own listeners (the game's click
  // sound); one observer, empty for none.
  void SetClickObserver(std::function<void()> observer) { clickObserver_ = std::move(observer); }
  void NotifyClick() {
    if (clickObserver_) clickObserver_();
  }

  // Where an object under an active canvas lies on the screen (without the visual shrink
  // of a pressed button); nothing when it is under no canvas.
  std::optional<ScreenRect> ScreenRectOf(const SceneObject& object) const;
  // The widget a press at `screen` would reach, if any.
  Selectable* SelectableAt(const glm::vec2& screen) const;
  // The topmost raycast target under `screen`, widget or not.
  const Graphic* GraphicAt(const glm::vec2& screen) const;
  // Everything visible on every canvas, back to front; items wholly outside the view are
  // left out (the renderer clips the rest to the view).
  void CollectDrawItems(std::vector<DrawItem>& out) const;

  // Called by the components.
  void AddCanvas(Canvas& c);
  void RemoveCanvas(Canvas& c);
  void AddSafeArea(SafeArea& s);
  void RemoveSafeArea(SafeArea& s);

 private:
  std::function<void()> clickObserver_;
  enum class Kind { Down, Move, Up };
  struct Event {
    Kind kind;
    glm::vec2 at;
  };
  struct Frame;
  struct Hit {
    const Graphic* graphic = nullptr;
    Selectable* selectable = nullptr;
  };
  const std::vector<Canvas*>& RootCanvases() const;
  Hit HitAt(const glm::vec2& screen) const;
  bool HitIn(const SceneObject& o, const Frame& parent, const Canvas& canvas, const glm::vec2& point, Hit& out) const;
  void Draw(const SceneObject& o, const Frame& parent, const Canvas& canvas, bool pressedAbove,
            std::vector<DrawItem>& out) const;
  void Dispatch(const Event& e);

  glm::vec2 screen_{1080.0f, 1920.0f};
  ScreenRect view_{0.0f, 0.0f, 1080.0f, 1920.0f};
  std::optional<glm::vec4> safeArea_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<SafeArea>> safeAreas_;
  std::vector<Event> queue_;
  std::vector<Event> spare_;  // the last dispatch's buffer, kept for its room
  Ref<Selectable> pressed_;
  mutable std::vector<Canvas*> roots_;
};

}  // namespace engine::ui
