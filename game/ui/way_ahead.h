#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine {
class SceneObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

// The way ahead on the main menu: the name of the world in play in its colour over a path
// of one dot for each of its levels. The levels behind are filled, the one to play is a
// larger dot in a ring, the ones ahead are pale, and the last dot (the world's reward)
// is a present. It sits on the main menu's object and builds its shapes in code when it
// first has a place to show, so the menu's layout file and the scene's count of objects
// at load stay as they are.
class WayAhead : public engine::Component {
 public:
  struct Place {
    std::string world;
    glm::vec4 colour{1.0f};
    int level = 0;   // the level to play, from 0; below 0 before the world's first level
    int levels = 6;  // how many the world has
    friend bool operator==(const Place&, const Place&) = default;
  };

  // The path of `mainMenu`, added there first when there is none.
  static WayAhead* On(engine::SceneObject& mainMenu);

  // Where the player stands, asked each frame; nothing shows while it gives nothing.
  std::function<std::optional<Place>()> where;

  void Show(const Place& place);
  const std::optional<Place>& shown() const { return shown_; }
  // For tests and pictures: the dots in order, and the world's name.
  engine::ui::Image* dot(std::size_t index) const;
  std::size_t DotCount() const { return dots_.size(); }
  engine::ui::Text* name() const { return name_.get(); }

  void Update() override;

 private:
  std::optional<Place> shown_;
  engine::Ref<engine::SceneObject> holder_, path_;
  engine::Ref<engine::ui::Text> name_;
  std::vector<engine::Ref<engine::ui::Image>> dots_;
  std::vector<engine::Ref<engine::SceneObject>> rings_;
};
