#pragma once
#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
}

// Placed in a level that teaches dragging: the overlay's drag hint is wanted from the
// level's start until the player's first drag or the level's end, and never again in
// that level. It goes with the level, and so does the hint.
class LevelDragHint : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool dragged() const { return dragged_; }

  static void Fields(engine::FieldList<LevelDragHint>& f);

 private:
  void OnLevelEnd();
  void Want(bool wanted);

  bool dragged_ = false;
  bool ended_ = false;
};
