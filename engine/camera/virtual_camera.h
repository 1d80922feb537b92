#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/camera/kept_parent_inverse.h"
#include "engine/camera/lens_settings.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace engine {

class FollowOffset;
class PerlinNoise;

// A camera placement that a CameraBrain can show. Of the enabled virtual cameras the one
// with the highest `priority` is live (of equals, the one enabled last); the brain blends
// to it when that changes.
//
// Each frame, after LateUpdate, the camera places itself: its FollowOffset body (same
// object) moves it to the follow target, it turns to look at `lookAt` (plus
// `lookAtOffset` in the target's heading frame, so the view can aim ahead of the target),
// and its PerlinNoise shakes the state it hands to the brain. The shake is not written to
// its transform, so the transform always says where the camera rests.
// Authored: {"type": "VirtualCamera", "priority": 10, "follow": "#bee", "lookAt": "#bee",
//            "lookAtOffset": [0, 0, 6], "lens": {"fieldOfView": 60}}
class VirtualCamera : public Component {
 public:
  int priority = 10;
  Ref<Transform> follow;
  Ref<Transform> lookAt;
  glm::vec3 lookAtOffset{0.0f};
  LensSettings lens;

  static void Fields(FieldList<VirtualCamera>& f);

  // The body and the noise, when the object has them.
  FollowOffset* Body() const;
  PerlinNoise* Noise() const;

  void SetFollow(Transform* target);
  void SetLookAt(Transform* target) { lookAt = target; }

  // What the brain shows of this camera: placement with the shake, and the lens. Worked out
  // on the first read after an UpdateCameraState, from the placement and the shake as they
  // stand then, so a camera that is neither live nor in a blend only moves its body and its
  // noise clock; the brains read in the same pass, before anything else moves a camera.
  const CameraState& State() const {
    if (stateStale_) ComposeState();
    return state_;
  }
  // Places the camera for this frame; the camera system calls it once per frame.
  void UpdateCameraState(float dt);
  // Whether UpdateCameraState moves or turns the camera's transform.
  bool PlacesItself() const { return (follow && Body()) || lookAt; }
  std::uint64_t activationSerial() const { return activationSerial_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void ComposeState() const;
  void Place(Transform* target, FollowOffset* body, float dt);
  // Whether placing again would do what the last placement did: it left the camera as it
  // found it, and nothing it was made from (the targets and their ancestors, the camera's
  // parents, the body, the offsets, the frame time) has changed since it began.
  bool PlacementStill(const Transform* target, const FollowOffset* body, float dt) const;

  mutable CameraState state_;
  mutable bool stateStale_ = false;
  KeptParentInverse placement_;
  bool shaken_ = false;  // the noise was on at the latest update
  // The roll of the lens, kept for the dutch angle it was made from.
  mutable float dutchOf_ = 0.0f;
  mutable glm::quat dutchTurn_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool dutchKept_ = false;
  std::uint64_t activationSerial_ = 0;
  Ref<Transform> lastFollow_;  // a Ref: a new target may reuse a destroyed one's address
  // The aim's flat forward and the turn made from it, for an aim running straight.
  glm::vec3 aimHeadingOf_{0.0f};
  glm::quat aimHeading_{1.0f, 0.0f, 0.0f, 0.0f};
  bool aimHeadingKept_ = false;
  // What the latest placement was made from, and whether it changed nothing.
  struct Inputs {
    const Transform* aim = nullptr;
    const FollowOffset* body = nullptr;
    glm::vec3 followOffset{0.0f}, damping{0.0f}, lookAtOffset{0.0f};
    int bindingMode = 0;
    float dt = 0.0f;
  };
  Inputs placedFrom_;
  std::uint64_t placedSince_ = 0;  // the change stamp counter when it began
  std::uint64_t placedStamp_ = 0;  // the camera's own stamp when it ended
  bool placementStill_ = false;
  // Found once rather than searched for every frame; looked for again once gone.
  mutable Ref<FollowOffset> body_;
  mutable Ref<PerlinNoise> noise_;
  // How many components the object had when a search found no body or no noise: a camera
  // without one looks again only once its object gained or lost a component.
  mutable std::size_t bodySearched_ = kNotSearched, noiseSearched_ = kNotSearched;
  static constexpr std::size_t kNotSearched = ~std::size_t{0};
};

}  // namespace engine
