#pragma once
#include <string>

#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
}

// On a track object of a kind the player may not know yet: the first time one of its kind
// comes into view ahead while a level is played (within `Distance` units in front of the
// camera), the overlay shows the pictogram named `Hint` beside it, and the kind is noted
// in the player's save so that it is never shown again, in this level or any other. It
// only shows: the play goes on as ever.
class FirstTimeHint : public engine::Component {
 public:
  std::string Kind;  // what the save remembers, one name for every object of the kind
  std::string Hint;  // the overlay's pictogram (UI_ObjectHint)
  float Distance = 30.0f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // This object showed its kind's hint.
  bool shown() const { return shown_; }

  static void Fields(engine::FieldList<FirstTimeHint>& f);

 private:
  void OnPlay();

  bool playing_ = false;
  bool done_ = false;
  bool shown_ = false;
};
