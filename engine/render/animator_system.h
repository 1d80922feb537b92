#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/world_system.h"

namespace engine {

class Animator;
class Camera;

// Runs every playing Animator in one pass once the cameras are placed for the frame,
// instead of one component call each: a level holds hundreds of idle pickups that bob
// and turn, and only the renderer looks at their models.
// An animator whose object the main camera cannot show (behind it, or beyond its far
// plane) keeps its clock but is not posed; its pose is a function of that clock alone,
// so it is posed exactly as it would have been the moment it comes into view.
class AnimatorSystem final : public WorldSystem {
 public:
  // Beyond the view by this much before posing stops: a model reaches past its object's
  // origin.
  static constexpr float kViewMargin = 12.0f;

  static AnimatorSystem& Of(World& world);
  void Add(Animator& animator);
  void Remove(Animator& animator);
  std::size_t size() const { return animators_.size(); }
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

  void OnViewPlaced(World& world) override;
  void OnWorldDestroying(World&) override { animators_.clear(); }

 private:
  View LookThrough(World& world);
  View view_;
  std::int64_t viewFrame_ = -1;

  std::vector<Animator*> animators_;
  static constexpr int kCameraSearchFrames = 30;
  Ref<Camera> camera_;
  int sinceCameraSearch_ = 0;
  std::size_t cameraObjectCount_ = 0;
  std::size_t posed_ = 0;
};

}  // namespace engine
