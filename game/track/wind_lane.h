#pragma once
#include <array>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine {
class SplineComputer;
class SplineFollower;
class Transform;
}  // namespace engine

// A stretch of track where the wind blows across: while the bee flies it, the wind pushes
// the bee sideways at Strength units a second (towards the track's right, below 0 towards
// its left), and the player steers against it. It runs Length units along its track from
// where its TrackPlacement puts it and across the whole road; outside it nothing blows.
// Streaks drift across the lane with the wind so that it is seen before it is felt, and a
// soft whoosh plays as the bee enters.
//
// Numbers no lane means (not finite, a length not above 0 or beyond kMaxLength, a
// strength beyond kMaxStrength either way) hold the wind at none: a broken lane never
// throws the bee about.
class WindLane : public engine::Component {
 public:
  float Strength = 2.0f;
  float Length = 16.0f;

  // The strongest wind a player can be asked to hold against, and the longest lane.
  static constexpr float kMaxStrength = 6.0f;
  static constexpr float kMaxLength = 200.0f;

  void Start() override;
  void Update() override;

  // The push in units a second towards the track's right (0 for broken numbers).
  float Push() const;
  // How far it runs along its track (0 for broken numbers).
  float Span() const;
  // Whether its strength and length are numbers a lane means.
  bool Sane() const;

  // The push on this follower now: Push() while it flies this lane's stretch of the
  // lane's own track, 0 anywhere else (another spline, before it, past it). The first
  // frame inside plays the whoosh.
  float Blow(const engine::SplineFollower& bee);
  bool inside() const { return inside_; }

  static void Fields(engine::FieldList<WindLane>& f) {
    f.Add("Strength", &WindLane::Strength).Add("Length", &WindLane::Length);
  }

  static constexpr int kStreaks = 14;

 private:
  bool Place();
  void MoveStreaks();

  engine::Ref<engine::SplineComputer> track_;
  double from_ = 0.0, to_ = 0.0;  // the percents of the track it runs between
  float halfWidth_ = 4.0f;
  float seconds_ = 0.0f;
  bool placed_ = false;
  bool inside_ = false;
  struct Streak {
    engine::Ref<engine::Transform> transform;
    float along = 0.0f;   // share of the lane's length
    float across = 0.0f;  // share of its width, moved on by the wind
    float height = 0.0f;
    float speed = 1.0f;
  };
  std::array<Streak, kStreaks> streaks_{};
};
