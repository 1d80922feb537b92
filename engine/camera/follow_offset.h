#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/registry.h"

namespace engine {

class Transform;

// How the follow offset turns with the target. WorldSpace: not at all.
// LockToTargetWithWorldUp: with the target's heading only (no pitch or roll), so a
// banking bee does not swing the camera. LockToTarget: with its whole rotation.
BEELINE_ENUM(FollowBinding, int, WorldSpace, LockToTargetWithWorldUp, LockToTarget)

// The body of the VirtualCamera on the same object: keeps the camera at `followOffset`
// from its follow target, in the frame chosen by `bindingMode`. `damping` (seconds per
// axis of that frame) is about how long the camera takes to close 99 % of a gap; 0 is a
// hard lock.
// Authored: {"type": "FollowOffset", "followOffset": [0, 8.5, -10],
//            "bindingMode": "LockToTargetWithWorldUp", "damping": [0, 0, 0]}
class FollowOffset : public Component {
 public:
  glm::vec3 followOffset{0.0f, 8.5f, -10.0f};
  FollowBinding bindingMode = FollowBinding::LockToTargetWithWorldUp;
  glm::vec3 damping{0.0f};

  static void Fields(FieldList<FollowOffset>& f);

  // The camera position for this frame, from where it was.
  glm::vec3 Place(const Transform& target, const glm::vec3& current, float dt);
  // The next placement ignores damping (a new target, a teleport).
  void Snap() { snapped_ = false; }
  // The rotation of the offset's frame for this target.
  glm::quat BindingRotation(const Transform& target);
  // The heading the latest LockToTargetWithWorldUp binding turned to.
  const glm::quat& lastHeading() const { return lastHeading_; }
  // Whether the next Place damps (false before the first placement and after a Snap).
  bool snapped() const { return snapped_; }

 private:
  bool snapped_ = false;
  glm::quat lastHeading_{1.0f, 0.0f, 0.0f, 0.0f};
  // The flat forward the heading was made from: a target running straight keeps it.
  glm::vec3 headingOf_{0.0f};
  bool headingKept_ = false;
  // The share of a gap kept over a frame of keptDt_ for each axis's damping.
  float keptDt_ = -1.0f;
  glm::vec3 keptDamping_{-1.0f};
  glm::vec3 keep_{0.0f};
};

}  // namespace engine
