#include "engine/render/animator_system.h"

#include <algorithm>
#include <array>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"

namespace engine {

AnimatorSystem& AnimatorSystem::Of(World& world) { return world.System<AnimatorSystem>(); }

void AnimatorSystem::Add(Animator& animator) {
  if (animator.systemIndex_ >= 0) return;
  animator.systemIndex_ = static_cast<int>(animators_.size());
  animators_.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  const int at = animator.systemIndex_;
  if (at < 0 || static_cast<std::size_t>(at) >= animators_.size() || animators_[static_cast<std::size_t>(at)] != &animator) return;
  // Animators are independent of each other, so their order in the pass is free.
  Animator* last = animators_.back();
  animators_[static_cast<std::size_t>(at)] = last;
  last->systemIndex_ = at;
  animators_.pop_back();
  animator.systemIndex_ = -1;
}

// The search for the main camera walks every object and its components, so the camera
// in hand is kept while it works; it is looked for again once it went or was switched
// off, or when objects came or went (a new camera comes with a new object), at most every
// kCameraSearchFrames frames. Without a camera everything is posed.
AnimatorSystem::View AnimatorSystem::LookThrough(World& world) {
  Camera* camera = camera_.get();
  const bool lost = !camera || !camera->isActiveAndEnabled();
  const bool changed = world.objectCount() != cameraObjectCount_;
  if (sinceCameraSearch_ > 0) --sinceCameraSearch_;
  if ((lost || changed) && sinceCameraSearch_ == 0) {
    camera = Camera::main();
    camera_ = camera;
    cameraObjectCount_ = world.objectCount();
    sinceCameraSearch_ = kCameraSearchFrames;
  }
  View view;
  if (!camera || !camera->isActiveAndEnabled()) return view;
  const Transform& t = camera->transform();
  view.known = true;
  view.position = t.position();
  view.forward = t.forward();
  const float reach = camera->farClipPlane + kViewMargin;
  view.reach2 = reach * reach;
  return view;
}

const AnimatorSystem::View& AnimatorSystem::CurrentView(World& world) {
  if (viewFrame_ != world.frame()) {
    view_ = LookThrough(world);
    viewFrame_ = world.frame();
  }
  return view_;
}

void AnimatorSystem::OnViewPlaced(World& world) {
  const View& view = CurrentView(world);
  const float dt = Time::deltaTime;
  const std::int64_t frame = world.frame();
  posed_ = 0;
  // The last few motions worked out: a level's pickups of one kind pose alike.
  std::array<AnimatorMotion, 4> recent;
  std::size_t known = 0, next = 0;
  for (Animator* a : animators_) {
    if (!a->Advance(dt, frame)) continue;
    if (!view.Sees(a->transform().position())) continue;
    const AnimatorState& s = a->CurrentState();
    const float time = a->stateTime();
    const AnimatorMotion* motion = nullptr;
    for (std::size_t i = 0; i < known && !motion; ++i)
      if (recent[i].Matches(s, time)) motion = &recent[i];
    if (!motion) {
      recent[next] = AnimatorMotion::Of(s, time);
      motion = &recent[next];
      next = (next + 1) % recent.size();
      known = std::max(known, next == 0 ? recent.size() : next);
    }
    a->Pose(*motion);
    ++posed_;
  }
}

}  // namespace engine
