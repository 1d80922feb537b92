#pragma once
#include <vector>

#include "engine/core/world_system.h"

class WingFlap;

// Poses every enabled WingFlap of a World once the cameras stand for the frame, so that
// wings of models out of view can be left alone. Wings register while they
// are enabled on an active object (the World disables a component before it deletes
// it, so the list never holds a deleted wing).
class WingFlapSystem final : public engine::WorldSystem {
 public:
  void Add(WingFlap& wing);
  void Remove(WingFlap& wing);
  std::size_t size() const { return wings_.size(); }

  void OnViewPlaced(engine::World& world) override;
  // Wings posed by the last pass (the rest were in models out of view).
  std::size_t flappedLastPass() const { return flapped_; }
  void OnWorldDestroying(engine::World&) override;

 private:
  std::vector<WingFlap*> wings_;
  std::size_t flapped_ = 0;
};
