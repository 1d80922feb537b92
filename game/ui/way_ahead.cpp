/*
 * Polls a callback each frame for the player's place in a world and redraws a row of dots on the
 * menu when the answer changes. Update compares the new place with the one last shown and hands a
 * different one to Show, which discards the old path object and builds label, track and dots
 * afresh under a holder that is kept. An empty answer only hides the path, and the next place
 * replaces it.
 */
#include "game/ui/way_ahead.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

BEELINE_COMPONENT(WayAhead, "WayAhead");

namespace {
namespace ui = engine::ui;
using engine::SceneObject;

constexpr float kStep = 120.0f;  // from one dot to the next
constexpr float kDot = 44.0f;
constexpr float kCurrent = 74.0f;

using ui::CreateRectChild;

ui::Image& Disc(SceneObject& parent, const char* name, float size, glm::vec2 at, glm::vec4 colour) {
  auto& image = CreateRectChild(parent, name, {size, size}, at).AddComponent<ui::Image>();
  image.Color = colour;
  image.CornerRadius = size / 2;
  image.RaycastTarget = false;
  return image;
}

// Moves each channel 60 % of the way to white, so 0.5 becomes 0.8; the alpha is 0.9 whatever the
// colour passed in has.
glm::vec4 Pale(glm::vec4 c) { return {c.r + (1 - c.r) * 0.6f, c.g + (1 - c.g) * 0.6f, c.b + (1 - c.b) * 0.6f, 0.9f}; }
// The world's colour darkened, for text and rings that must read on a pale sky.
glm::vec4 Deep(glm::vec4 c) { return {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, 1.0f}; }
}  // namespace

WayAhead* WayAhead::On(SceneObject& mainMenu) {
  if (auto* way = mainMenu.GetComponent<WayAhead>()) return way;
  return &mainMenu.AddComponent<WayAhead>();
}

engine::ui::Image* WayAhead::dot(std::size_t index) const { return index < dots_.size() ? dots_[index].get() : nullptr; }

void WayAhead::Update() {
  // Calling an empty std::function would throw, so nothing happens until a callback is set.
  if (!where) return;
  std::optional<Place> now = where();
  if (now != shown_) {
    if (now) {
      Show(*now);
    } else {
      // Forgetting the place makes the same one count as a change when it returns, so the hidden
      // path is rebuilt.
      shown_.reset();
      if (path_) path_->SetActive(false);
    }
  }
}

void WayAhead::Show(const Place& place) {
  shown_ = place;
  if (path_) gameObject().world().Destroy(*path_);
  dots_.clear();
  rings_.clear();
  if (!holder_) holder_ = &CreateRectChild(gameObject(), "WayAhead", {900, 240}, {0, -170});
  SceneObject& path = CreateRectChild(*holder_, "Path", {900, 240}, {0, 0});
  path_ = &path;
  const int count = std::max(place.levels, 1);
  // Centres the row on x = 0: six levels give -300, so the dots run from -300 to 300.
  const float left = -(count - 1) * kStep / 2;

  auto& label = CreateRectChild(path, "World", {900, 90}, {0, 70}).AddComponent<ui::Text>();
  label.Content = place.world;
  label.FontSize = 64;
  label.Color = Deep(place.colour);
  label.RaycastTarget = false;
  name_ = &label;

  // The line the dots sit on: the part walked in the world's colour, the rest pale.
  const float walked = std::clamp(place.level, 0, count - 1) * kStep;
  auto& track = CreateRectChild(path, "Track", {(count - 1) * kStep, 14}, {0, -40}).AddComponent<ui::Image>();
  track.Color = {1, 1, 1, 0.95f};
  track.CornerRadius = 7;
  track.RaycastTarget = false;
  // The bar is placed by its middle: at level 2 of 6 it is 240 wide and centred on -180, ending at
  // -60 under the current dot. Level 0 or below draws none.
  if (walked > 0) {
    auto& done = CreateRectChild(path, "Walked", {walked, 14}, {left + walked / 2, -40}).AddComponent<ui::Image>();
    done.Color = place.colour;
    done.CornerRadius = 7;
    done.RaycastTarget = false;
  }
  for (int i = 0; i < count; ++i) {
    const glm::vec2 at{left + i * kStep, -40};
    // A level below 0 matches no dot and leaves all pale; one past the end leaves all filled,
    // without a ring.
    const bool current = i == place.level;
    if (current) {
      auto& ring = Disc(path, "Ring", kCurrent + 16, at, Deep(place.colour));
      rings_.emplace_back(&ring.gameObject());
    }
    const bool behind = i < place.level;
    if (!current) Disc(path, "Rim", kDot + 10, at, {1, 1, 1, 0.95f});
    auto& d = Disc(path, i == count - 1 ? "Reward" : "Dot", current ? kCurrent : kDot, at,
                   behind || current ? place.colour : Pale(place.colour));
    dots_.emplace_back(&d);
    if (i == count - 1) {
      // The world's last level gives a look: a small present, a box tied with a ribbon.
      auto& box = CreateRectChild(d.gameObject(), "Gift", {30, 26}, {0, -2}).AddComponent<ui::Image>();
      box.Color = {1, 1, 1, 1};
      box.CornerRadius = 4;
      box.RaycastTarget = false;
      auto& ribbon = CreateRectChild(d.gameObject(), "Ribbon", {8, 26}, {0, -2}).AddComponent<ui::Image>();
      ribbon.Color = {0.93f, 0.27f, 0.42f, 1.0f};
      ribbon.RaycastTarget = false;
      // The box's top edge is at 11 and the bow spans 9 to 19, so they overlap by 2.
      auto& bow = CreateRectChild(d.gameObject(), "Bow", {22, 10}, {0, 14}).AddComponent<ui::Image>();
      bow.Color = {0.93f, 0.27f, 0.42f, 1.0f};
      bow.CornerRadius = 5;
      bow.RaycastTarget = false;
    }
  }
}
