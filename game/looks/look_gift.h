#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine {
class SceneObject;
}

// The short moment on the results panel when a world's last level gives a look: a card
// with a gift ribbon and the bee in that look pops up, turns for a while and shrinks
// away. Built in code under the panel the first time a look is given.
class LookGift : public engine::Component {
 public:
  static constexpr float kSeconds = 3.2f;  // from the pop to gone

  static LookGift& On(engine::SceneObject& panel);
  // Shows `look` (a name in the shipped catalogue) from the start of the moment.
  void Show(const std::string& look);
  void Hide();
  bool showing() const { return showing_; }
  const std::string& look() const { return look_; }

  void Update() override;

 private:
  void Build();
  std::string look_;
  bool showing_ = false;
  float elapsed_ = 0.0f;
  engine::Ref<engine::SceneObject> card_;
  engine::Ref<engine::SceneObject> bee_;
};
