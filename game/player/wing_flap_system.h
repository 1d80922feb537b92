#pragma once
#include <cmath>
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
  // std::fmod(x, 1.0) to the bit, without the library's general remainder where x is not
  // yet whole: x less its whole part (exact), with x's sign where that is nothing.
  static double FractionOfOne(double x) {
    constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
    if (!(x < kWhole && x > -kWhole)) return std::fmod(x, 1.0);
    const double r = x - static_cast<double>(static_cast<long long>(x));
    return r == 0.0 ? std::copysign(0.0, x) : r;
  }
  // Wings posed by the last pass (the rest were in models out of view).
  std::size_t flappedLastPass() const { return flapped_; }
  void OnWorldDestroying(engine::World&) override;

 private:
  std::vector<WingFlap*> wings_;          // wings no animator moves: always flapped
  std::vector<WingFlap*> atSpot_;         // by grid entry: the first wing of that model
  std::size_t owned_ = 0;
  std::size_t flapped_ = 0;
};
