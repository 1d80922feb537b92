#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {
template <class T>
class FieldList;
namespace ui {
class Graphic;
}
}  // namespace engine

// A hint without words on the overlay: a hand that drags left and right along a line.
// It fades in while it is wanted and out when it is not; the level that teaches dragging
// says when (LevelDragHint).
class UI_DragHint : public engine::Component {
 public:
  engine::Ref<engine::Transform> Hand;  // the part that swings
  float swing = 260.0f;                 // reference pixels either side of the centre
  float period = 1.6f;                  // seconds for a swing there and back
  float fadeTime = 0.3f;

  // The overlay's hint, if the menus have one.
  static UI_DragHint* Find(const engine::World& world);

  void SetWanted(bool wanted) { wanted_ = wanted; }
  bool wanted() const { return wanted_; }
  float alpha() const { return alpha_; }

  void Start() override;
  void Update() override;

  static void Fields(engine::FieldList<UI_DragHint>& f);

 private:
  struct Faded {
    engine::Ref<engine::ui::Graphic> graphic;
    float alpha;
  };
  void Apply();

  std::vector<Faded> graphics_;
  bool wanted_ = false;
  float alpha_ = 0.0f;
  float clock_ = 0.0f;
};
