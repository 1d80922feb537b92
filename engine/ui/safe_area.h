#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine::ui {

// Fits the rectangle of its object (a direct child of a canvas) into the screen's safe
// area: its anchors become the safe area's corners, its size delta zero. Its anchored
// position is left alone, so menus that slide keep sliding. It follows changes of the
// screen size and the safe area.
class SafeArea : public Component {
 public:
  void Apply();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine::ui
