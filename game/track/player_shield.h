#pragma once
#include "engine/core/component.h"

namespace engine {
template <class T>
class FieldList;
class World;
}  // namespace engine

// The god-mode shield on the bee, raised by the star and asked by the knock-back before it
// acts (both track objects, hence its place here): while it lasts the bee flies through
// knock-backs unharmed. It runs on game time.
class PlayerShield : public engine::Component {
 public:
  // The shield of the World's player, if it has one.
  static PlayerShield* Of(const engine::World& world);

  // Up for `seconds` from now; a second star while it lasts extends it, never shortens it.
  void Raise(float seconds);
  bool Active() const { return remaining_ > 0.0f; }
  float remaining() const { return remaining_; }

  void Update() override;

  static void Fields(engine::FieldList<PlayerShield>& f);

 private:
  float remaining_ = 0.0f;
};
