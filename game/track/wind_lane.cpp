#include "game/track/wind_lane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/audio/sound_manager.h"
#include "game/track/track_placement.h"
#include "game/track/track_ribbon.h"

namespace {
constexpr float kPi = 3.14159265359f;
// A streak's own look: a thin pale dash, longest in the middle of the road.
constexpr float kStreakLength = 1.6f;
constexpr float kStreakThickness = 0.07f;
const glm::vec4 kStreakColour(1.0f, 1.0f, 0.97f, 0.8f);

// Fixed scatter for the streaks (the same lane always looks the same): a small hash.
float Scatter(int i, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 0x9E3779B1u ^ static_cast<std::uint32_t>(salt) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65536.0f;
}
}  // namespace

bool WindLane::Sane() const {
  return std::isfinite(Strength) && std::fabs(Strength) <= kMaxStrength && std::isfinite(Length) && Length > 0.0f &&
         Length <= kMaxLength;
}

float WindLane::Push() const { return Sane() ? Strength : 0.0f; }
float WindLane::Span() const { return Sane() ? Length : 0.0f; }

bool WindLane::Place() {
  if (placed_) return track_.get() != nullptr;
  placed_ = true;
  auto* placement = GetComponent<TrackPlacement>();
  engine::SplineComputer* track = placement ? placement->track.get() : nullptr;
  if (!track || !Sane()) return false;
  track_ = track;
  from_ = std::isfinite(placement->percent) ? std::clamp(static_cast<double>(placement->percent), 0.0, 1.0) : 0.0;
  to_ = track->Travel(from_, Length);
  if (auto* ribbon = track->GetComponent<TrackRibbon>())
    if (std::isfinite(ribbon->width) && ribbon->width > 0.0f) halfWidth_ = std::min(ribbon->width * 0.45f, 50.0f);
  return true;
}

void WindLane::Start() {
  seconds_ = 0.0f;
  inside_ = false;
  const bool blows = Place();
  for (int i = 0; i < kStreaks; ++i) {
    engine::SceneObject& dash = world().CreateObject("Streak" + std::to_string(i), &transform());
    auto& renderer = dash.AddComponent<engine::MeshRenderer>();
    renderer.SetMesh(engine::MeshShape::Box);
    // Unlit: air catches no shadow, and a lit dash this thin reads grey against the road.
    renderer.material().SetShader(engine::ShaderKind::Unlit);
    renderer.material().SetColor(kStreakColour);
    streaks_[i] = {&dash.transform(), (static_cast<float>(i) + Scatter(i, 1)) / kStreaks, Scatter(i, 2),
                   0.25f + 1.6f * Scatter(i, 3), 0.8f + 0.4f * Scatter(i, 4)};
    // A lane that blows nothing shows nothing.
    if (!blows || Push() == 0.0f) dash.SetActive(false);
  }
  MoveStreaks();
}

void WindLane::Update() {
  seconds_ += engine::Time::deltaTime;
  MoveStreaks();
}

void WindLane::MoveStreaks() {
  engine::SplineComputer* track = track_.get();
  const float push = Push();
  if (!track || push == 0.0f) return;
  const float width = 2.0f * halfWidth_;
  // Faster than the bee drifts, so the streaks read as the wind and not as the bee.
  const float drift = (2.5f + 1.5f * std::fabs(push)) / width;
  for (int i = 0; i < kStreaks; ++i) {
    Streak& s = streaks_[i];
    engine::Transform* t = s.transform.get();
    if (!t) continue;
    const float travelled = s.across + drift * s.speed * seconds_;
    const float share = travelled - std::floor(travelled);
    const float across = push > 0.0f ? -halfWidth_ + share * width : halfWidth_ - share * width;
    const double at = from_ + (to_ - from_) * static_cast<double>(s.along);
    const engine::SplineSample sample = track->Evaluate(at);
    t->SetPosition(sample.position + sample.right * across + sample.up * s.height);
    t->SetRotation(engine::Transform::LookRotation(sample.forward, sample.up));
    // Born and gone at the road's edges rather than popping in at full length.
    const float body = std::sin(kPi * share);
    t->SetLocalScale({kStreakLength * s.speed * body + 0.01f, kStreakThickness, kStreakThickness});
  }
}

float WindLane::Blow(const engine::SplineFollower& bee) {
  bool in = false;
  if (Place() && bee.spline.get() == track_.get()) {
    const double p = bee.percent();
    in = p >= from_ && p <= to_;
  }
  if (in && !inside_) SoundManager::PlayAt(Sfx::Boost, bee.transform().position(), 0.7f, 0.45f);
  inside_ = in;
  return in ? Push() : 0.0f;
}

BEELINE_COMPONENT(WindLane, "WindLane");
