#include "engine/render/animator_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"

namespace engine {

AnimatorSystem& AnimatorSystem::Of(World& world) { return world.System<AnimatorSystem>(); }

void AnimatorSystem::Add(Animator& animator) {
  if (animator.systemIndex_ >= 0) return;
  world_ = &animator.world();
  animator.systemIndex_ = static_cast<int>(animators_.size());
  animators_.push_back(&animator);
  Replayed(animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  const int at = animator.systemIndex_;
  if (at < 0 || static_cast<std::size_t>(at) >= animators_.size() || animators_[static_cast<std::size_t>(at)] != &animator) return;
  if (animator.system_) animator.time_ = ClockTime(animator);  // kept for when it comes back
  LeaveClock(animator);
  TakeOffGrid(animator);
  // Animators are independent of each other, so their order in the pass is free.
  Animator* last = animators_.back();
  animators_[static_cast<std::size_t>(at)] = last;
  last->systemIndex_ = at;
  animators_.pop_back();
  animator.systemIndex_ = -1;
}

void AnimatorSystem::OnWorldDestroying(World&) {
  for (Animator* a : animators_) {
    a->systemIndex_ = -1;
    a->system_ = nullptr;
    a->clock_ = -1;
    a->spot_ = StandingGrid::kNone;
    a->nextAtSpot_ = nullptr;
  }
  animators_.clear();
  clocks_.clear();
  freeClocks_.clear();
  atSpot_.clear();
  seen_.clear();
  seenHolds_ = false;
}

// Played, stopped or (re)entering the pass: the clock and the grid entry follow the state.
// The animator's own time and held frame are where the clock starts.
void AnimatorSystem::Replayed(Animator& animator) {
  LeaveClock(animator);
  if (animator.current_ >= 0) JoinClock(animator);
  if (animator.current_ >= 0 && animator.posed_) PlaceOnGrid(animator);
  else TakeOffGrid(animator);
}

void AnimatorSystem::SpeedChanged(Animator& animator) {
  if (!animator.system_) return;
  animator.time_ = ClockTime(animator);
  LeaveClock(animator);
  JoinClock(animator);
}

void AnimatorSystem::JoinClock(Animator& animator) {
  const AnimatorState& s = animator.CurrentState();
  Clock key;
  key.time = animator.time_;
  key.speed = animator.speed;
  key.length = s.length;
  key.loop = s.loop;
  // A hold matters only for a pass still to come: after this frame's, held or not is alike.
  const std::int64_t frame = world_ ? world_->frame() : 0;
  const std::int64_t nextPass = lastPass_ == frame ? frame + 1 : frame;
  key.held = animator.heldFrame_ >= nextPass ? animator.heldFrame_ : -1;
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::size_t at = clocks_.size();
  for (std::size_t i = 0; i < clocks_.size() && at == clocks_.size(); ++i) {
    const Clock& c = clocks_[i];
    if (c.users > 0 && same(c.time, key.time) && same(c.speed, key.speed) && same(c.length, key.length) && c.loop == key.loop && c.held == key.held) at = i;
  }
  if (at == clocks_.size()) {
    if (!freeClocks_.empty()) {
      at = freeClocks_.back();
      freeClocks_.pop_back();
      clocks_[at] = key;
    } else {
      // Room for clocks made by states played during a level (dancers), before it runs.
      if (clocks_.capacity() == clocks_.size()) clocks_.reserve(std::max<std::size_t>(32, 2 * clocks_.size()));
      freeClocks_.reserve(clocks_.capacity());
      clocks_.push_back(key);
    }
  }
  ++clocks_[at].users;
  animator.clock_ = static_cast<int>(at);
  animator.system_ = this;
}

void AnimatorSystem::LeaveClock(Animator& animator) {
  if (!animator.system_) return;
  Clock& c = clocks_[static_cast<std::size_t>(animator.clock_)];
  if (--c.users == 0) freeClocks_.push_back(static_cast<std::uint32_t>(animator.clock_));
  animator.clock_ = -1;
  animator.system_ = nullptr;
}

void AnimatorSystem::ReserveSpots(std::size_t spots) {
  if (atSpot_.size() < spots) atSpot_.resize(spots, nullptr);
  seen_.reserve(atSpot_.size());
}

void AnimatorSystem::PlaceOnGrid(Animator& animator) {
  if (animator.spot_ != StandingGrid::kNone) return;
  const std::uint32_t spot = animator.world().standing().Track(animator.transform(), kGridKind);
  if (atSpot_.size() <= spot) atSpot_.resize(spot + 1, nullptr);
  seen_.reserve(atSpot_.size());  // a pass never allocates for its list
  animator.spot_ = spot;
  animator.own_ = &animator.transform();
  animator.nextAtSpot_ = atSpot_[spot];
  atSpot_[spot] = &animator;
}

void AnimatorSystem::TakeOffGrid(Animator& animator) {
  const std::uint32_t spot = animator.spot_;
  if (spot == StandingGrid::kNone) return;
  for (Animator** link = &atSpot_[spot]; *link; link = &(*link)->nextAtSpot_)
    if (*link == &animator) {
      *link = animator.nextAtSpot_;
      break;
    }
  animator.spot_ = StandingGrid::kNone;
  animator.nextAtSpot_ = nullptr;
  animator.world().standing().Untrack(spot, kGridKind);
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

const std::vector<std::uint32_t>* AnimatorSystem::SeenThisFrame(const World& world) const {
  return lastPass_ == world.frame() && seenHolds_ ? &seen_ : nullptr;
}

StandingGrid::Region AnimatorSystem::RegionOf(const View& view) {
  StandingGrid::Region region;
  if (!view.known) return region;
  region.everything = false;
  region.centre = view.position;
  region.forward = view.forward;
  region.radius = std::sqrt(view.reach2);
  region.behind = kViewMargin;
  return region;
}

// Any motion found for the same numbers and time is the very motion Of would make again.
const AnimatorMotion& AnimatorSystem::FindMotion(const AnimatorState& state, float time) {
  for (std::size_t i = 0; i < recentKnown_; ++i)
    if (recent_[i].Matches(state, time)) {
      recentHit_ = i;
      return recent_[i];
    }
  recentHit_ = recentNext_;
  recent_[recentHit_] = AnimatorMotion::Of(state, time);
  recentNext_ = (recentNext_ + 1) % recent_.size();
  recentKnown_ = std::max(recentKnown_, recentNext_ == 0 ? recent_.size() : recentNext_);
  return recent_[recentHit_];
}

// Animators on the grid are playing a state (current_ >= 0): they leave it when stopped.
void AnimatorSystem::PoseAt(Animator* a, std::int64_t frame) {
  for (; a; a = a->nextAtSpot_) {
    const Clock& clock = clocks_[static_cast<std::size_t>(a->clock_)];
    if (clock.held == frame) continue;  // not started yet
    Transform* target = a->posed_.get();
    if (!target) continue;  // its target gone
    // A model is a child of the animator's object, or lies deeper below it.
    const Transform* own = a->own_;
    if (target->parent() != own && (target == own || !target->IsChildOf(*own))) seenHolds_ = false;
    const AnimatorState& s = a->CurrentState();
    const AnimatorMotion& motion = MotionFor(s, clock.time);
    ++posed_;
    if (!clock.still) {
      a->Pose(*target, s, motion);
      continue;
    }
    // On a clock that stands, a target left as this animator posed it would get the same again.
    if (target->changeStamp() == a->stillStamp_ && std::memcmp(a->stillKey_.data(), motion.key.data(), sizeof motion.key) == 0) continue;
    a->Pose(*target, s, motion);
    a->stillStamp_ = target->changeStamp();
    a->stillKey_ = motion.key;
  }
}

void AnimatorSystem::OnViewPlaced(World& world) {
  const View& view = CurrentView(world);
  const float dt = Time::deltaTime;
  const std::int64_t frame = world.frame();
  for (Clock& c : clocks_) {
    c.still = false;
    if (c.users == 0 || c.held == frame) continue;
    const float was = c.time;
    c.time += dt * c.speed;
    if (!c.loop) c.time = std::clamp(c.time, 0.0f, std::max(c.length, 1e-3f));
    c.still = std::memcmp(&was, &c.time, sizeof was) == 0;
  }
  posed_ = 0;
  recentKnown_ = recentNext_ = recentHit_ = 0;
  seen_.clear();
  seenHolds_ = true;
  world.standing().Visit(RegionOf(view), kGridKind, [&](std::uint32_t spot, const glm::vec3& p) {
    Animator* first = spot < atSpot_.size() ? atSpot_[spot] : nullptr;
    if (first && view.Sees(p)) {
      seen_.push_back(spot);
      PoseAt(first, frame);
    }
  });
  for (Clock& c : clocks_) c.held = -1;
  lastPass_ = frame;
}

}  // namespace engine
