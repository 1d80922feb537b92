#pragma once
#include <vector>

#include "engine/core/world_system.h"

class WingFlap;

// Poses every enabled WingFlap of a World in the tween phase. Wings register while they
// are enabled on an active object (the World disables a component before it deletes
// it, so the list never holds a deleted wing).
class WingFlapSystem final : public engine::WorldSystem {
 public:
  void Add(WingFlap& wing);
  void Remove(WingFlap& wing);
  std::size_t size() const { return wings_.size(); }

  void OnTweens(engine::World& world, float dt) override;
  void OnWorldDestroying(engine::World&) override;

 private:
  std::vector<WingFlap*> wings_;
};
