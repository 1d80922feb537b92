#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/standing_grid.h"
#include "engine/core/world_system.h"
#include "engine/render/animator.h"

namespace engine {

class Camera;

// Runs every playing Animator in one pass once the cameras are placed for the frame,
// instead of one component call each: a level holds hundreds of idle pickups that bob
// and turn, and only the renderer looks at their models.
// An animator whose object the main camera cannot show (behind it, or beyond its far
// plane) keeps its clock but is not posed; its pose is a function of that clock alone,
// so it is posed exactly as it would have been the moment it comes into view.
// Neither costs anything for a far animator: animators that share a state's length and
// loop, a speed and the time reached (a level's pickups of a kind, started together) share
// one clock, stepped once a frame with the very sum each would have made; and the pass
// visits only the animators the World's standing grid finds near the view.
// An animator's pose is taken not to move another animator's object.
class AnimatorSystem final : public WorldSystem {
 public:
  // Beyond the view by this much before posing stops: a model reaches past its object's
  // origin.
  static constexpr float kViewMargin = 12.0f;
  // The animators' kind of entry in the World's standing grid.
  static constexpr std::uint8_t kGridKind = 1;

  static AnimatorSystem& Of(World& world);
  void Add(Animator& animator);
  void Remove(Animator& animator);
  std::size_t size() const { return animators_.size(); }
  // Room for animators at grid ids below `spots`, so the frames that place them (a level's
  // dancers) allocate nothing.
  void ReserveSpots(std::size_t spots);
  // Animators posed by the last pass (the rest were out of view).
  std::size_t posedLastPass() const { return posed_; }

  // What the main camera can show this frame, for other procedural motion that poses
  // only what is seen (a swarm's wings). Valid once the cameras are placed.
  struct View {
    bool known = false;  // without a camera everything counts as seen
    glm::vec3 position{0.0f}, forward{0.0f, 0.0f, 1.0f};
    float reach2 = 0.0f;
    bool Sees(const glm::vec3& p) const {
      if (!known) return true;
      const glm::vec3 d = p - position;
      return glm::dot(d, forward) >= -kViewMargin && glm::dot(d, d) <= reach2;
    }
  };
  const View& CurrentView(World& world);

  // The region of the World's standing grid that holds whatever `view` sees.
  static StandingGrid::Region RegionOf(const View& view);

  // The grid entries (the animators' objects) the last pass found in view, for other
  // motion posed under those objects (a model's wings), so that it need not visit the grid
  // and test the view again. Null unless that pass ran in this frame and none of its poses
  // moved an animator's own object (which would leave the list behind what it tested).
  const std::vector<std::uint32_t>* SeenThisFrame(const World& world) const;

  // Clocks in use; alike animators share one.
  std::size_t clockCount() const { return clocks_.size() - freeClocks_.size(); }

  void OnViewPlaced(World& world) override;
  void OnWorldDestroying(World&) override;

 private:
  friend class Animator;
  // A clock steps in every pass but the one of `held` (a state played during the frame
  // starts on the next); the key of alike clocks is every field but `users`.
  struct Clock {
    float time = 0.0f, speed = 1.0f, length = 1.0f;
    bool loop = true;
    std::int64_t held = -1;
    std::uint32_t users = 0;
    bool still = false;  // the last step left the time as it was (a state played out, speed 0)
  };
  void Replayed(Animator& animator);
  void SpeedChanged(Animator& animator);
  float ClockTime(const Animator& animator) const { return clocks_[static_cast<std::size_t>(animator.clock_)].time; }
  void JoinClock(Animator& animator);
  void LeaveClock(Animator& animator);
  void PlaceOnGrid(Animator& animator);
  void TakeOffGrid(Animator& animator);
  void PoseAt(Animator* first, std::int64_t frame);
  // The motion of a state at a clock's time, from the last few worked out in the pass: the
  // one found last is tried first, since the pickups of a kind come one after another.
  const AnimatorMotion& MotionFor(const AnimatorState& state, float time) {
    if (recentHit_ < recentKnown_ && recent_[recentHit_].Matches(state, time)) return recent_[recentHit_];
    return FindMotion(state, time);
  }
  const AnimatorMotion& FindMotion(const AnimatorState& state, float time);

  View LookThrough(World& world);
  View view_;
  std::int64_t viewFrame_ = -1;
  std::int64_t lastPass_ = -1;
  World* world_ = nullptr;

  std::vector<Animator*> animators_;
  std::vector<Clock> clocks_;
  std::vector<std::uint32_t> freeClocks_;
  std::vector<Animator*> atSpot_;  // by grid entry: the first animator posed from it
  std::vector<std::uint32_t> seen_;  // the entries the last pass found in view
  bool seenHolds_ = false;           // no pose of that pass moved an animator's object
  // The last few motions worked out in a pass: a level's pickups of one kind pose alike.
  std::array<AnimatorMotion, 4> recent_;
  std::size_t recentKnown_ = 0, recentNext_ = 0, recentHit_ = 0;
  static constexpr int kCameraSearchFrames = 30;
  Ref<Camera> camera_;
  int sinceCameraSearch_ = 0;
  std::size_t cameraObjectCount_ = 0;
  std::size_t posed_ = 0;
};

}  // namespace engine
