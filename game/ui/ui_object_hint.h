#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {
class SceneObject;
namespace ui {
class Graphic;
}
}  // namespace engine

// The overlay's wordless hints for a track object met for the first time. Each hint is a
// small pictogram on a pale rounded card, named for what it shows: "SlideBy" (a spiky
// ball sliding from side to side, a finger waiting in each outer lane), "LeanIn" (wind
// streaks drifting across, the finger holding the bee in its line), "ThreadGate" (two
// balls and a line of coins between them) and "FlyThrough" (the bee in a ring's middle).
// Shown, one fades
// in, stands just above the object it explains (following it across the screen) and
// fades out again, `seconds` in all; its moving part swings as a finger would. It only
// draws: it takes no touch and stops nothing.
//
// It sits on the overlay's object and builds its pictograms in code on its first frame,
// so the menus' layout file and the scene's count of objects at load stay as they are.
class UI_ObjectHint : public engine::Component {
 public:
  float seconds = 1.5f;   // from the start of the fade in to the end of the fade out
  float fadeTime = 0.25f;
  float swing = 70.0f;    // reference pixels either side of the middle
  float period = 0.75f;   // seconds for a swing there and back
  float above = 24.0f;    // reference pixels between the top of the object and the card

  // The hints of `overlay`, added there first when there are none.
  static UI_ObjectHint* On(engine::SceneObject& overlay);
  // The overlay's hints, if the menus have them.
  static UI_ObjectHint* Find(const engine::World& world);
  // Every hint there is a pictogram for.
  static const std::vector<std::string_view>& Names();

  // Shows the pictogram named `hint` beside `object` (in the middle of the play area
  // without one, or when no camera sees it). False, and nothing shown, when there is no
  // such pictogram; a hint shown before this one has gone is replaced.
  bool Show(std::string_view hint, engine::Transform* object);

  // The hint on the screen now ("" when none) and how visible it is, 0 to 1.
  const std::string& showing() const { return showing_; }
  float alpha() const { return alpha_; }
  // Where the pictogram stands: reference pixels from the bottom left of the overlay.
  glm::vec2 place() const { return place_; }

  void Start() override;
  void LateUpdate() override;

 private:
  struct Faded {
    engine::Ref<engine::ui::Graphic> graphic;
    float alpha;
  };
  struct Pictogram {
    std::string name;
    engine::Ref<engine::Transform> root, move;
    float swing = 1.0f;
    std::vector<Faded> graphics;
  };
  void Build();
  void Apply();
  void Follow();

  std::vector<Pictogram> pictograms_;
  engine::Ref<engine::SceneObject> holder_;
  Pictogram* shown_ = nullptr;
  std::string showing_;
  engine::Ref<engine::Transform> object_;
  float clock_ = 0.0f;
  float alpha_ = 0.0f;
  glm::vec2 place_{0.0f};
  // The overlay's rectangle on the screen and the canvas's pixels per reference pixel,
  // read when a hint is shown, so that following the object costs nothing per frame.
  glm::vec2 parentMin_{0.0f}, parentSize_{1080.0f, 1920.0f};
  float scale_ = 1.0f;
};
