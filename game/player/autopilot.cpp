#include "game/player/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/player/player_main.h"
#include "engine/physics/collider.h"
#include "game/track/i_boost_ring.h"
#include "game/track/i_gate.h"
#include "game/track/i_sliding_knockback.h"
#include "game/track/interactable_base.h"
#include "game/track/track_placement.h"
#include "game/track/track_ribbon.h"
#include "game/track/wind_lane.h"

namespace {
// How far ahead a person reads the track (at full skill).
constexpr float kLookAhead = 28.0f;
constexpr float kMaxRange = 50.0f;  // half a road of 102 units, far beyond any level
// Gains of the drag: axis units per frame for each unit of sideways error, and for each
// unit per second the bee already moves sideways (which damps the approach).
constexpr float kGain = 0.06f;
constexpr float kDamping = 0.008f;
constexpr float kMaxDragPerFrame = 0.5f;
// How far one axis unit of drag moves where the bee steers to, as the hand has learned it.
constexpr float kUnitsPerAxis = 110.0f / 60.0f;
// About how long the bee takes to settle on a new lane once the finger works towards it.
constexpr float kSettleSeconds = 0.21f;
constexpr float kHold = 0.6f;  // worth given up for each unit the way strays from the last choice
// The berth kept beside a knock-back, standing or beside a slider's whole sweep: what
// touching takes (its ball and the bee, about 1.5), and the most a slide counted as made
// may still fall short of its lane (Slide's kFree), and a little.
constexpr float kBerth = 2.2f;
constexpr float kSameMoment = 0.3f;  // objects nearer than this along the road are passed at once
// How near a gate's post the bee's line may pass: what touching it takes (its ball and the
// bee), a little over.
constexpr float kPostBerth = 1.7f;
// How far the bee slides sideways in a given time once the finger sets off: it settles on
// a new lane about as fast whatever the distance (the drag follows the error), so a small
// correction is nearly free and the widest slide takes about half a second.
float Slide(float seconds) {
  constexpr float kFree = 0.6f;  // a correction this small passes within any pickup's reach
  // Past two seconds any slide across the road is made; the bound keeps the number finite.
  return seconds < 0.09f ? kFree : kFree * std::exp(std::min(seconds - 0.09f, 2.0f) / kSettleSeconds);
}

glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.0f;
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3(0, 0, 1);
}

float Worth(InteractableType type) {
  switch (type) {
    case InteractableType::Follower: return 3.0f;
    case InteractableType::SpeedBoost: return 2.0f;
    case InteractableType::ExtraPoint:
    case InteractableType::GodMode: return 1.0f;
    case InteractableType::SlowDown: return -1.5f;
    case InteractableType::KockBack: return 0.0f;
  }
  return 0.0f;
}
}  // namespace

void Autopilot::SetSkill(float skill, std::uint32_t seed) {
  skill_ = std::isfinite(skill) ? std::clamp(skill, 0.0f, 1.0f) : 1.0f;
  slipState_ = 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(seed) << 1 | 1u);
  lookAhead_ = kLookAhead * (0.55f + 0.45f * skill_);
}

float Autopilot::ReactionSeconds() const { return 0.2f + 0.2f * (1.0f - skill_); }

float Autopilot::NextUniform() {
  // splitmix64: small, fast, and the same on every platform.
  std::uint64_t z = (slipState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

void Autopilot::Respond(float chosen) {
  // Every choice draws the same four numbers whatever the skill, so two skills flown with
  // one seed meet the same moments of inattention and the same drift of the hand, only
  // scaled by how clumsy each is: a lower skill's slips include every slip of a higher one.
  const float clumsiness = 1.0f - skill_;
  const float lapseDraw = NextUniform(), lapseLength = NextUniform();
  const float drift = NextUniform() + NextUniform() - 1.0f;  // triangular, -1 to 1
  // The hand's aim wanders slowly rather than jumping from one choice to the next.
  aimDrift_ = 0.9f * aimDrift_ + 0.45f * drift;
  if (clock_ < lapseUntil_) return;  // looking away: the finger keeps its last lane
  if (lapseDraw < 0.02f * clumsiness) {
    lapseUntil_ = clock_ + clumsiness * (0.3 + 0.7 * lapseLength);
    return;
  }
  const float aim = 2.0f * clumsiness * aimDrift_;
  if (pendingCount_ == kPendingRoom) {
    reaching_ = pending_[pendingFirst_].lane;
    pendingFirst_ = (pendingFirst_ + 1) % kPendingRoom;
    --pendingCount_;
  }
  pending_[(pendingFirst_ + pendingCount_) % kPendingRoom] = {clock_ + ReactionSeconds(), std::clamp(chosen + aim, -range_, range_)};
  ++pendingCount_;
}

float Autopilot::Reaching() {
  while (pendingCount_ > 0 && pending_[pendingFirst_].at <= clock_ + 1e-6) {
    reaching_ = pending_[pendingFirst_].lane;
    pendingFirst_ = (pendingFirst_ + 1) % kPendingRoom;
    --pendingCount_;
  }
  return reaching_;
}

void Autopilot::Click(engine::World& world, glm::vec2 pixels) {
  auto& input = world.System<engine::InputSystem>();
  input.PointerDown(pixels);
  input.PointerUp(pixels);
}

void Autopilot::OnAfterLateUpdate(engine::World& world) {
  PlayerMain* player = player_.get();
  if (!player) {
    player = world.FindObjectOfType<PlayerMain>();
    if (!player) return;
    Look(world, *player);
  }
  if (finished_) return;
  engine::Transform& bee = player->transform();
  if (model_ && !model_->gameObject().activeSelf()) {
    Finish();
    if (pressed_) world.System<engine::InputSystem>().PointerUp(pointer_);
    pressed_ = false;
    return;
  }
  Steer(world, bee);
}

void Autopilot::Look(engine::World& world, PlayerMain& player) {
  player_ = &player;
  model_ = player.transform().GetChild(0);
  seen_.clear();
  ahead_.clear();
  for (InteractableBase* object : world.FindObjectsOfType<InteractableBase>()) {
    seen_.push_back({object, &object->transform(), object->transform().position(), object->transform().localPosition(),
                     object->Itype, false});
    // A slider is read as a person reads it: the width it sweeps, about where it was put.
    if (auto* slider = dynamic_cast<ISlidingKnockback*>(object)) {
      seen_.back().origin = slider->Centre();
      seen_.back().sweep = slider->Reach();
    }
    // A gate's post is passed as near as touching it allows: the gap between the two is
    // the way through, not a place to keep clear of.
    if (const engine::Transform* gate = object->transform().parent();
        gate && dynamic_cast<IKnocback*>(object) && gate->gameObject().GetComponent<IGate>())
      seen_.back().width = kPostBerth;
  }
  ahead_.reserve(seen_.size());
  // Where each object stands on the road, read once: how far along and how far across. On
  // a bend that is what a player reads, not where it stands from the bee's nose.
  road_ = nullptr;
  if (auto* follower = player.gameObject().GetComponent<engine::SplineFollower>())
    if (engine::SplineComputer* road = follower->spline.get()) {
      road_ = road;
      roadLength_ = static_cast<float>(road->CalculateLength());
      for (Seen& s : seen_) {
        const double at = road->Project(s.origin);
        const engine::SplineSample sample = road->Evaluate(at);
        s.along = static_cast<float>(at) * roadLength_;
        s.across = glm::dot(s.origin - sample.position, sample.right);
        // A ring boosts only through its middle: how far across from its centre the bee,
        // at its own height over the road, still passes inside it.
        if (const auto* ring = dynamic_cast<const IBoostRing*>(s.object.get())) {
          const auto* body = player.gameObject().GetComponent<engine::Collider>();
          const float beeHeight = body ? body->center().y : 0.0f;
          const float rise = glm::dot(ring->Centre() - sample.position, sample.up) - beeHeight;
          const float opening = ring->Opening();
          s.width = std::sqrt(std::max(0.0f, opening * opening - rise * rise));
        }
      }
    }
  LookAtWinds(world);
  range_ = 4.0f;
  if (auto* follower = player.gameObject().GetComponent<engine::SplineFollower>())
    if (follower->spline)
      if (auto* ribbon = follower->spline->gameObject().GetComponent<TrackRibbon>())
        // A road wider than any screen (or not a number) is read as one that wide: the
        // lanes are tried a quarter unit apart, which must stay a countable number.
        range_ = std::isfinite(ribbon->width) ? std::clamp(ribbon->width * 0.5f - 1.0f, 0.5f, kMaxRange) : kMaxRange;
  flying_ = finished_ = movingBack_ = onRoad_ = false;
  along_ = 0.0f;
  sinceProjection_ = 0;
  sinceChoice_ = 0;
  lastPosition_.reset();
  current_ = {};
  for (const Seen& s : seen_)
    if (s.type == InteractableType::Follower) ++current_.followersPlaced;
  target_ = 0.0f;
  pendingFirst_ = pendingCount_ = 0;
  reaching_ = 0.0f;
  clock_ = 0.0;
  lapseUntil_ = 0.0;
  aimDrift_ = 0.0f;
  speed_ = 0.0f;
}

void Autopilot::Steer(engine::World& world, engine::Transform& bee) {
  const glm::vec3 p = bee.position();
  const glm::vec3 forward = Flat(bee.forward());
  const glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), forward);
  const float dt = std::max(engine::Time::deltaTime, 1e-4f);

  // Where the bee is across the road it flies over: measured against the road now and
  // then, and followed from its sideways motion in between.
  if (lastPosition_) {
    lateral_ += glm::dot(p - *lastPosition_, right);
    along_ += glm::dot(p - *lastPosition_, forward);
  }
  if (sinceProjection_-- <= 0) {
    sinceProjection_ = 30;
    onRoad_ = false;
    if (auto* follower = bee.gameObject().GetComponent<engine::SplineFollower>())
      if (engine::SplineComputer* road = follower->spline.get()) {
        const double at = road->Project(p);
        const engine::SplineSample s = road->Evaluate(at);
        lateral_ = glm::dot(p - s.position, s.right);
        onRoad_ = road == road_.get();
        along_ = static_cast<float>(at) * roadLength_;
      }
  }
  const float lateral = lateral_;

  if (lastPosition_) {
    const float progress = glm::dot(p - *lastPosition_, forward);
    // How fast the bee flies on, smoothed: how soon it meets what lies ahead.
    if (progress > 0.0f) speed_ += (progress / dt - speed_) * 0.1f;
    if (!flying_ && progress > 1e-4f) flying_ = true;
    const bool back = progress < -1e-3f;
    if (back && !movingBack_ && flying_) ++current_.knockBacks;
    movingBack_ = back;
    if (flying_) current_.seconds += dt;
  }
  clock_ += dt;
  const float lateralSpeed = lastPosition_ ? (lateral - lastLateral_) / dt : 0.0f;
  lastPosition_ = p;
  lastLateral_ = lateral;
  if (!flying_) return;

  for (Seen& s : seen_)
    if (!s.counted && s.type == InteractableType::Follower && s.transform &&
        glm::distance(s.transform->localPosition(), s.localOrigin) > 0.3f) {
      s.counted = true;
      ++current_.followersGathered;
    }

  // A person settles on a line for a moment rather than every frame.
  if (sinceChoice_-- <= 0) {
    sinceChoice_ = 2;
    target_ = ChooseLane(p, forward, right, lateral);
    Respond(target_);
  }
  const float aimAt = Reaching();
  auto& input = world.System<engine::InputSystem>();
  const glm::vec2 screen = input.screenSize();
  if (!pressed_) {
    pointer_ = rest_.x >= 0.0f ? rest_ : glm::vec2(screen.x * 0.5f, screen.y * 0.8f);
    input.PointerDown(pointer_);
    pressed_ = true;
    return;
  }
  const float drag = std::clamp(kGain * (aimAt - lateral) - kDamping * lateralSpeed + WindDrag(dt), -kMaxDragPerFrame,
                                kMaxDragPerFrame);
  const float dx = drag / engine::Input::kPointerAxisPerScreenWidth * screen.x;
  const float next = pointer_.x + dx;
  if (next < screen.x * 0.05f || next > screen.x * 0.95f) {
    // Out of room on the glass: lift the finger and grip again next frame.
    input.PointerUp(pointer_);
    pressed_ = false;
    return;
  }
  pointer_.x = next;
  input.PointerMove(pointer_);
}

float Autopilot::ChooseLane(const glm::vec3& bee, const glm::vec3& forward, const glm::vec3& right, float beeLateral) {
  const float speed = std::max(speed_, 1.0f);
  const float reaction = ReactionSeconds();
  const float startDistance = speed * reaction;
  // What lies ahead, read once: only what stands where it stood and has not been taken,
  // and of the pickups only those still to be steered for.
  ahead_.clear();
  for (const Seen& s : seen_) {
    const engine::Transform* t = s.transform.get();
    if (!t || !s.object || !t->gameObject().activeInHierarchy()) continue;
    // Taken or knocked away: shrunk, or (but for a slider, which moves by itself) moved.
    if ((s.sweep <= 0.0f && glm::distance(t->localPosition(), s.localOrigin) > 0.3f) || t->localScale().x < 0.3f) continue;
    const glm::vec3 rel = s.origin - bee;
    const float distance = onRoad_ ? s.along - along_ : glm::dot(rel, forward);
    if (distance < 0.5f || distance > lookAhead_) continue;
    if (distance < startDistance) continue;  // too near to be answered any more
    ahead_.push_back({distance, onRoad_ ? s.across : glm::dot(rel, right) + beeLateral, s.type, s.sweep, s.width});
  }
  // The plan: the bee's way through what lies ahead, found over a grid of lanes. Each
  // object ahead is a step; from one step to the next the bee can slide sideways only as
  // far as it settles in the time between them (Slide). The best way gathers the most and
  // meets no knock-back; the autopilot steers for the lane that way takes at its first
  // step. Until the reaction time has passed the finger still works towards the lanes
  // chosen before, so the way starts where that leaves the bee.
  const float latest = pendingCount_ == 0 ? reaching_ : pending_[(pendingFirst_ + pendingCount_ - 1) % kPendingRoom].lane;
  const float start = latest + (beeLateral - latest) * std::exp(-reaction / kSettleSeconds);
  std::sort(ahead_.begin(), ahead_.end(), [](const Ahead& a, const Ahead& b) { return a.distance < b.distance; });

  // At most this many lanes however wide the road: a quarter unit apart on any real one.
  const float step = std::max(0.25f, 2.0f * range_ / 48.0f);
  const int lanes = static_cast<int>(std::floor(2.0f * range_ / step + 1e-3f)) + 1;
  const auto laneAt = [&](int i) { return -range_ + step * static_cast<float>(i); };
  value_.assign(static_cast<std::size_t>(lanes), 0.0f);
  first_.assign(static_cast<std::size_t>(lanes), 0);
  for (int i = 0; i < lanes; ++i) {
    value_[i] = std::fabs(laneAt(i) - start) <= step ? 0.0f : -1e9f;
    first_[i] = i;
  }
  const float moveCost = 0.05f * step;  // a small price on each lane moved, for a steady line
  float lastDistance = startDistance;
  bool firstStep = true;
  for (const Ahead& a : ahead_) {
    // How far the bee can slide from the last step to this one: not at all between objects
    // side by side (a gate's balls and the follower between them are one moment, not a
    // free correction each).
    const float since = a.distance - lastDistance;
    const int reach = since < kSameMoment ? 0 : static_cast<int>(std::min(Slide(since / speed) / step, static_cast<float>(lanes)));
    lastDistance = a.distance;
    next_.assign(static_cast<std::size_t>(lanes), -1e9f);
    nextFirst_.assign(static_cast<std::size_t>(lanes), 0);
    for (int i = 0; i < lanes; ++i) {
      float best = -1e9f;
      int from = i;
      for (int j = std::max(0, i - reach); j <= std::min(lanes - 1, i + reach); ++j) {
        const float v = value_[j] - moveCost * static_cast<float>(std::abs(i - j));
        if (v > best) best = v, from = j;
      }
      float gap = std::fabs(laneAt(i) - a.across);
      float gain = 0.0f;
      if (a.type == InteractableType::KockBack) {
        // A slider is kept clear of its whole sweep by a standing ball's berth: a slide
        // may stop short of its lane beside a sweep as much as beside a standing ball. A
        // gate's post is read by its own width.
        const float berth = a.width > 0.0f ? a.width : kBerth;
        gap = std::max(0.0f, gap - a.sweep);
        if (gap < berth) gain = -(60.0f + 20.0f * (1.0f - gap / berth));
      } else if (const float window = a.width > 0.0f ? a.width : 1.4f; gap < window) {
        gain = Worth(a.type) * (1.0f - gap / window) * 4.0f;
      }
      // A person holds to the way once chosen unless a better one is clearly better, rather
      // than swaying between two that are worth the same.
      if (firstStep) gain -= kHold * std::fabs(laneAt(i) - target_);
      next_[i] = best + gain;
      nextFirst_[i] = firstStep ? i : first_[from];
    }
    firstStep = false;
    value_.swap(next_);
    first_.swap(nextFirst_);
  }
  int bestLane = 0;
  for (int i = 1; i < lanes; ++i)
    if (value_[i] > value_[bestLane]) bestLane = i;
  return laneAt(first_[bestLane]);
}

void Autopilot::LookAtWinds(engine::World& world) {
  winds_.clear();
  if (!road_) return;
  for (WindLane* lane : world.FindObjectsOfType<WindLane>()) {
    const auto* placement = lane->GetComponent<TrackPlacement>();
    if (!placement || placement->track.get() != road_.get() || lane->Push() == 0.0f) continue;
    const float from = std::clamp(placement->percent, 0.0f, 1.0f) * roadLength_;
    winds_.push_back({from, from + lane->Span(), lane->Push()});
  }
}

// Inside a lane the finger leans against the wind by as much as it blows, so the bee holds
// the line the plan chose as if the air were still.
float Autopilot::WindDrag(float dt) const {
  if (!onRoad_) return 0.0f;
  float push = 0.0f;
  for (const Wind& w : winds_)
    if (along_ >= w.from && along_ <= w.to) push += w.push;
  return -push * std::min(dt, 0.1f) / kUnitsPerAxis;
}

void Autopilot::Finish() {
  finished_ = true;
  flying_ = false;
  reports_.push_back(current_);
  if (onLevelFinished) onLevelFinished(current_);
}
