#include "game/player/autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/player/player_main.h"
#include "game/track/interactable_base.h"
#include "game/track/track_ribbon.h"

namespace {
// How far ahead a person reads the track (at full skill), and how near a knock-back
// still matters.
constexpr float kLookAhead = 28.0f;
constexpr float kDangerAhead = 16.0f;
constexpr float kMaxRange = 50.0f;  // half a road of 102 units, far beyond any level
// Gains of the drag: axis units per frame for each unit of sideways error, and for each
// unit per second the bee already moves sideways (which damps the approach).
constexpr float kGain = 0.06f;
constexpr float kDamping = 0.008f;
constexpr float kMaxDragPerFrame = 0.5f;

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

float Autopilot::NextUniform() {
  // splitmix64: small, fast, and the same on every platform.
  std::uint64_t z = (slipState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

void Autopilot::Respond(float chosen) {
  const float clumsiness = 1.0f - skill_;
  // Now and then a person misses a correction, or makes it late.
  const float slip = NextUniform();
  if (slip < 0.12f * clumsiness) return;
  float reaction = 0.2f + 0.2f * clumsiness + 0.05f * (NextUniform() - 0.5f);
  if (slip < 0.3f * clumsiness) reaction += 0.25f;
  // Aim error: a triangular spread, wider for a clumsier hand.
  const float aim = 1.6f * clumsiness * (NextUniform() + NextUniform() - 1.0f);
  pending_.push_back({clock_ + reaction, std::clamp(chosen + aim, -range_, range_)});
}

float Autopilot::Reaching() {
  while (!pending_.empty() && pending_.front().at <= clock_ + 1e-6) {
    reaching_ = pending_.front().lane;
    pending_.pop_front();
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
  for (InteractableBase* object : world.FindObjectsOfType<InteractableBase>())
    seen_.push_back({object, &object->transform(), object->transform().position(), object->transform().localPosition(),
                     object->Itype, false});
  ahead_.reserve(seen_.size());
  range_ = 4.0f;
  if (auto* follower = player.gameObject().GetComponent<engine::SplineFollower>())
    if (follower->spline)
      if (auto* ribbon = follower->spline->gameObject().GetComponent<TrackRibbon>())
        // A road wider than any screen (or not a number) is read as one that wide: the
        // lanes are tried a quarter unit apart, which must stay a countable number.
        range_ = std::isfinite(ribbon->width) ? std::clamp(ribbon->width * 0.5f - 1.0f, 0.5f, kMaxRange) : kMaxRange;
  flying_ = finished_ = movingBack_ = false;
  sinceProjection_ = 0;
  sinceChoice_ = 0;
  lastPosition_.reset();
  current_ = {};
  for (const Seen& s : seen_)
    if (s.type == InteractableType::Follower) ++current_.followersPlaced;
  target_ = 0.0f;
  pending_.clear();
  reaching_ = 0.0f;
  clock_ = 0.0;
}

void Autopilot::Steer(engine::World& world, engine::Transform& bee) {
  const glm::vec3 p = bee.position();
  const glm::vec3 forward = Flat(bee.forward());
  const glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), forward);
  const float dt = std::max(engine::Time::deltaTime, 1e-4f);

  const float lateral = MeasureLateral(bee, p, right);
  CountProgress(p, forward, dt);
  clock_ += dt;
  const float lateralSpeed = lastPosition_ ? (lateral - lastLateral_) / dt : 0.0f;
  lastPosition_ = p;
  lastLateral_ = lateral;
  if (!flying_) return;
  CountGathered();

  // A person settles on a line for a moment rather than every frame.
  if (sinceChoice_-- <= 0) {
    sinceChoice_ = 2;
    target_ = ChooseLane(p, forward, right, lateral);
    if (skill_ < 1.0f) Respond(target_);
  }
  const float aimAt = skill_ < 1.0f ? Reaching() : target_;
  MoveFinger(world, aimAt, lateral, lateralSpeed);
}

float Autopilot::MeasureLateral(engine::Transform& bee, const glm::vec3& p, const glm::vec3& right) {
  if (lastPosition_) lateral_ += glm::dot(p - *lastPosition_, right);
  if (sinceProjection_-- <= 0) {
    sinceProjection_ = 30;
    if (auto* follower = bee.gameObject().GetComponent<engine::SplineFollower>())
      if (engine::SplineComputer* road = follower->spline.get()) {
        const engine::SplineSample s = road->Evaluate(road->Project(p));
        lateral_ = glm::dot(p - s.position, s.right);
      }
  }
  return lateral_;
}

void Autopilot::CountProgress(const glm::vec3& p, const glm::vec3& forward, float dt) {
  if (!lastPosition_) return;
  const float progress = glm::dot(p - *lastPosition_, forward);
  if (!flying_ && progress > 1e-4f) flying_ = true;
  const bool back = progress < -1e-3f;
  if (back && !movingBack_ && flying_) ++current_.knockBacks;
  movingBack_ = back;
  if (flying_) current_.seconds += dt;
}

void Autopilot::CountGathered() {
  for (Seen& s : seen_)
    if (!s.counted && s.type == InteractableType::Follower && s.transform &&
        glm::distance(s.transform->localPosition(), s.localOrigin) > 0.3f) {
      s.counted = true;
      ++current_.followersGathered;
    }
}

void Autopilot::MoveFinger(engine::World& world, float aimAt, float lateral, float lateralSpeed) {
  auto& input = world.System<engine::InputSystem>();
  const glm::vec2 screen = input.screenSize();
  if (!pressed_) {
    pointer_ = rest_.x >= 0.0f ? rest_ : glm::vec2(screen.x * 0.5f, screen.y * 0.8f);
    input.PointerDown(pointer_);
    pressed_ = true;
    return;
  }
  const float drag = std::clamp(kGain * (aimAt - lateral) - kDamping * lateralSpeed, -kMaxDragPerFrame, kMaxDragPerFrame);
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
  // What lies ahead, read once: only what stands where it stood and has not been taken.
  ahead_.clear();
  for (const Seen& s : seen_) {
    const engine::Transform* t = s.transform.get();
    if (!t || !s.object || !t->gameObject().activeInHierarchy()) continue;
    if (glm::distance(t->localPosition(), s.localOrigin) > 0.3f || t->localScale().x < 0.3f) continue;
    const glm::vec3 rel = s.origin - bee;
    const float distance = glm::dot(rel, forward);
    if (distance < 0.5f || distance > lookAhead_) continue;
    ahead_.push_back({distance, glm::dot(rel, right) + beeLateral, s.type});
  }
  float best = beeLateral;
  float bestCost = 1e30f;
  for (float lane = -range_; lane <= range_ + 1e-3f; lane += 0.25f) {
    float cost = 0.05f * std::fabs(lane - beeLateral);
    for (const Ahead& a : ahead_) {
      const float gap = std::fabs(lane - a.across);
      if (a.type == InteractableType::KockBack) {
        if (a.distance < kDangerAhead && gap < 2.2f) cost += (40.0f / (1.0f + a.distance * 0.3f)) * (1.0f - gap / 2.2f) + 5.0f;
      } else if (gap < 1.4f) {
        cost -= Worth(a.type) * (1.0f - gap / 1.4f) * (1.0f - a.distance / lookAhead_) * 4.0f;
      }
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = lane;
    }
  }
  return best;
}

void Autopilot::Finish() {
  finished_ = true;
  flying_ = false;
  reports_.push_back(current_);
  if (onLevelFinished) onLevelFinished(current_);
}
