#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/world_system.h"

class WingFlap;

// Poses every enabled WingFlap of a World once the cameras stand for the frame, so that
// wings of models out of view can be left alone. Wings register while they
// are enabled on an active object (the World disables a component before it deletes
// it, so the list never holds a deleted wing).
// A wing in a model is visited through its model's entry in the World's standing grid, so
// wings far from the view cost nothing.
class WingFlapSystem final : public engine::WorldSystem {
 public:
  // The wings' kind of entry in the World's standing grid (the animators' is 1).
  static constexpr std::uint8_t kGridKind = 2;
  void Add(WingFlap& wing);
  void Remove(WingFlap& wing);
  // Room for wings whose owners have grid ids below `spots` (a level's dancers).
  void ReserveSpots(std::size_t spots) {
    if (atSpot_.size() < spots) atSpot_.resize(spots, nullptr);
  }
  std::size_t size() const { return wings_.size() + owned_; }

  void OnViewPlaced(engine::World& world) override;
  // Wings posed by the last pass (the rest were in models out of view).
  std::size_t flappedLastPass() const { return flapped_; }
  void OnWorldDestroying(engine::World&) override;

 private:
  std::vector<WingFlap*> wings_;          // wings no animator moves: always flapped
  std::vector<WingFlap*> atSpot_;         // by grid entry: the first wing of that model
  std::size_t owned_ = 0;
  std::size_t flapped_ = 0;
};
