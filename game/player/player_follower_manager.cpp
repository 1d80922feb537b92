#include "game/player/player_follower_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/tween/tweens.h"
#include "game/audio/sound_manager.h"
#include "game/player/player_main.h"
#include "game/player/random_points.h"
#include "game/track/i_follower.h"

namespace {
// The history a swarm of `followers` needs: each follower reads an entry 8 further back.
int HistoryLimitFor(std::size_t followers) { return 15 * static_cast<int>(followers) + 15; }
}  // namespace

void PlayerFollowerManager::Setup(PlayerMain& playerMain) {
  ModularBase::Setup(playerMain);
  Followers.clear();
  Positions.clear();
  if (Limit < 1) {
    engine::Log::Warning("PlayerFollowerManager: Limit must be at least 1; using 1");
    Limit = 1;
  }
  // Room for every pickup of the level that can join, so a join does not allocate (the
  // history grows with the swarm).
  const std::size_t joinable = std::max<std::size_t>(world().FindObjectsOfType<IFollower>().size(), 32);
  Followers.reserve(joinable);
  aside_.reserve(joinable);
  at_.reserve(joinable);
  placed_.reserve(joinable);
  Positions.reserve(static_cast<std::size_t>(HistoryLimitFor(joinable)) + 1);
  ReserveHistory();
  playerMain.OnEndReachedAction.Add(ModuleAction::Bind<&PlayerFollowerManager::EndGameDance>(*this));
}

void PlayerFollowerManager::Go() { CanAct = true; }

void PlayerFollowerManager::UnUpdate() {
  const glm::vec3 player = transform().position();
  RegisterPoints(player);
  MoveFollowers(player);
}

// The history never outgrows Limit entries, so reserving that once per change of Limit
// keeps every frame's recording free of allocation.
void PlayerFollowerManager::ReserveHistory() { Positions.reserve(static_cast<std::size_t>(Limit) + 1); }

void PlayerFollowerManager::RegisterPoints(const glm::vec3& playerPosition) {
  Positions.Record(playerPosition, static_cast<std::size_t>(Limit - 1));
}

// In passes: every follower's object and place, every follower's step (the offsets drawn
// again in joining order, as before), then the placements, each turned toward the player
// in the same packed pass. A follower's step reads only its own place, so the passes leave
// every figure as it was. The first pass is a short loop on purpose: each follower's object
// and transform is memory the frame has not touched yet, and in a short loop the processor
// has many of those reads under way at once.
void PlayerFollowerManager::MoveFollowers(const glm::vec3& playerPosition) {
  const std::size_t n = Followers.size();
  at_.resize(n);
  placed_.resize(n);
  aside_.clear();
  FollowerInfo* const followers = Followers.data();
  glm::vec3* const at = at_.data();
  engine::Transform** const placed = placed_.data();
  for (std::size_t i = 0; i < n; ++i) {
    engine::Transform* t = followers[i]._transform.get();
    placed[i] = t;
    // Kept since the last placement (the same product of the parent's matrix as a walk
    // makes), unless something above the follower moved since.
    if (t) at[i] = t->position();
  }
  const float k = FollowerInfo::StepShare();
  // Follower i chases the entry 8 * (i + 1) back. Right after a knock-back the history is
  // shorter than the swarm needs; a follower whose entry does not exist yet holds its place
  // (only turned, on its own).
  const std::size_t history = Positions.size();
  const std::size_t moving = history == 0 ? 0 : std::min(n, (history - 1) / 8);
  PositionHistory::Stride entry = Positions.Every(8, 8);
  for (std::size_t i = 0; i < moving; ++i, entry.Next()) {
    if (!placed[i]) continue;
    at[i] = followers[i].StepFrom(at[i], *entry, k);
    const glm::vec3 direction = playerPosition - at[i];
    if (!(glm::dot(direction, direction) >= 1e-12f)) {
      aside_.push_back(i);
      placed[i] = nullptr;
    }
  }
  for (std::size_t i = moving; i < n; ++i)
    if (placed[i]) {
      aside_.push_back(i);
      placed[i] = nullptr;
    }
  PlaceFollowers(playerPosition);
}

// Moved and turned in one change each, so a follower's subtree is marked once; the members
// under one parent (the whole swarm, as a rule) are placed in one packed pass, which leaves
// each one's new world position kept for the view passes. A member whose object is gone is
// not placed; one that only moves or only turns (the swarm's history still short) is placed
// on its own after them, as the packed pass would have placed that part.
void PlayerFollowerManager::PlaceFollowers(const glm::vec3& playerPosition) {
  engine::Transform::SetWorldPlacementsFacing(placed_.data(), at_.data(), playerPosition, placed_.size());
  const std::size_t history = Positions.size();
  for (std::size_t i : aside_) {
    engine::Transform* t = Followers[i]._transform.get();
    const glm::vec3 direction = playerPosition - at_[i];
    if (8 * (i + 1) < history)
      t->SetPosition(at_[i]);
    else if (glm::dot(direction, direction) >= 1e-12f)
      t->SetRotation(engine::Transform::LookRotationUp(direction));
  }
}

engine::Task<> PlayerFollowerManager::AddNewFollower(engine::Transform& follower) {
  const auto n = static_cast<float>(Followers.size());
  const glm::vec3 offset(engine::Random::Range(-3.0f, 3.0f), engine::Random::Range(-3.0f, 3.0f), 2.0f * n + 2.0f);
  Followers.emplace_back(follower, offset);
  Limit = HistoryLimitFor(Followers.size());
  ReserveHistory();

  engine::Ref<PlayerFollowerManager> self = this;
  co_await engine::Delay(300);
  // Each step reads the swarm as it is now: a knock-back in between ends the pulse.
  for (std::size_t i = 0; self && i < self->Followers.size(); ++i) {
    self->Pulse(self->Followers[i]);
    co_await engine::Delay(300);
  }
}

void PlayerFollowerManager::Pulse(FollowerInfo& follower) {
  engine::Transform* t = follower._transform.get();
  if (!t) return;
  if (follower.pulse.IsActive()) {
    follower.pulse.Kill();
    t->SetLocalScale(follower.restScale);
  } else {
    follower.restScale = t->localScale();
  }
  follower.pulse = engine::Tweens::Scale(*t, follower.restScale * 1.6f, 0.2f).SetLoops(2, engine::LoopType::Yoyo);
}

engine::Task<> PlayerFollowerManager::LoseAllFollowers() {
  const std::vector<FollowerInfo> lost = Followers;
  Followers.clear();
  Positions.clear();
  Limit = 30;
  ReserveHistory();
  if (lost.empty()) co_return;
  const long long gap = 400 / static_cast<long long>(lost.size());
  for (const FollowerInfo& follower : lost) {
    if (engine::Transform* t = follower._transform.get())
      if (IFollower* pickup = t->gameObject().GetComponent<IFollower>()) pickup->Die();
    co_await engine::Delay(gap);
  }
}

void PlayerFollowerManager::EndGameDance() {
  SoundManager::Play(Sfx::Dance);
  StartRoutine(DanceRoutine());
}

engine::Routine PlayerFollowerManager::DanceRoutine() {
  const glm::vec3 centre = Parent ? Parent->transform().position() : transform().position();
  // The dancers spread over a disc of 10 units around the bee, but never under the ground:
  // the part of the disc below the lowest a dancer may go is folded up above it, so the
  // spread and its size stay and every dancer stands in the air.
  const float lowest = GroundHeight + kDanceClearance;
  std::size_t dancers = 0;
  for (const FollowerInfo& follower : Followers)
    if (engine::Transform* t = follower._transform.get(); t && t->gameObject().GetComponent<IFollower>()) ++dancers;
  // Too few for random places to read as a dance: a small swarm takes evenly spaced
  // places on a ring around the bee (turned at random), so even three make a figure.
  const bool ring = dancers > 0 && dancers < kFullFigureBelow;
  float ringTurn = 0.0f;  // the first dancer's random place turns the ring
  const float ringCentreY = std::max(centre.y, lowest + kRingRadius.y);
  // Across the bee's way, level with the ground: the ring stands square to the stretch.
  const engine::Transform& bee = Parent ? Parent->transform() : transform();
  glm::vec3 across = bee.right();
  across.y = 0.0f;
  across = glm::dot(across, across) > 1e-8f ? glm::normalize(across) : glm::vec3(1.0f, 0.0f, 0.0f);
  std::size_t place = 0;
  for (FollowerInfo& follower : Followers) {
    engine::Transform* t = follower._transform.get();
    if (!t) continue;
    if (!t->gameObject().GetComponent<IFollower>()) continue;
    const glm::vec2 c = random_points::InsideUnitCircle();
    glm::vec3 target = centre + glm::vec3(10.0f * c.x, 10.0f * c.y, 0.0f);
    if (target.y < lowest) target.y = 2.0f * lowest - target.y;
    if (ring) {
      if (place == 0) ringTurn = std::atan2(c.y, c.x);
      const float a = ringTurn + 6.2831853f * static_cast<float>(place) / static_cast<float>(dancers);
      target = glm::vec3(centre.x, ringCentreY, centre.z) + across * (kRingRadius.x * std::cos(a)) +
               glm::vec3(0.0f, kRingRadius.y * std::sin(a), 0.0f);
    }
    ++place;
    // A tween completes only while its target lives, so the follower's transform is all
    // the callback needs; a pointer keeps it in the callback's own room (a handle took
    // a heap block for each dancer).
    engine::Tweens::Move(*t, target, engine::Random::Range(1.0f, 2.0f), false).OnComplete([t] {
      if (IFollower* f = t->gameObject().GetComponent<IFollower>()) (void)f->End();
    });
  }
  co_await engine::EndOfFrame{};
}

BEELINE_COMPONENT(PlayerFollowerManager, "PlayerFollowerManager");
