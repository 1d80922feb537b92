#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {
template <class T>
class FieldList;
namespace ui {
class Graphic;
}
}  // namespace engine

// A hint without words on the first tutorial level: a hand that drags left and right
// across the overlay until the player's first drag (or the level's end), then fades away
// for the rest of that level. It comes back only when the first tutorial is loaded again.
class UI_DragHint : public engine::Component {
 public:
  engine::Ref<engine::Transform> Hand;  // the part that swings
  float swing = 260.0f;                 // reference pixels either side of the centre
  float period = 1.6f;                  // seconds for a swing there and back
  float fadeTime = 0.3f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Meant to be seen: the first tutorial is being played and nobody has dragged yet.
  bool wanted() const { return wanted_; }
  float alpha() const { return alpha_; }

  static void Fields(engine::FieldList<UI_DragHint>& f);

 private:
  struct Faded {
    engine::Ref<engine::ui::Graphic> graphic;
    float alpha;
  };
  bool OnFirstTutorial();
  void OnLevelEnd();
  void Apply();

  std::vector<Faded> graphics_;
  engine::Ref<engine::SceneObject> level_;
  bool dragged_ = false;
  bool ended_ = false;
  bool wanted_ = false;
  float alpha_ = 0.0f;
  float clock_ = 0.0f;
};
