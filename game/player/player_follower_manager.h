#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/routine.h"
#include "engine/core/task.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "game/player/follower_info.h"
#include "game/player/modular_base.h"
#include "game/player/position_history.h"

// The swarm behind the player. It records the player's position every frame; follower i
// chases the position of 8 * (i + 1) frames ago at its own offset and looks at the
// player. A join sends a pulse through the swarm, a knock-back scatters it, and at the
// end of the level the followers fly out around the player and dance.
class PlayerFollowerManager : public ModularBase {
 public:
  // The swarm, in joining order.
  std::vector<FollowerInfo> Followers;
  // The player's world position, one entry per frame, newest first.
  PositionHistory Positions;
  // History bound: after each recording Positions holds at most Limit - 1 entries.
  int Limit = 30;
  // The world height of the ground the swarm dances over (the meadow of every level lies
  // at 0); the end dance keeps each dancer kDanceClearance above it.
  float GroundHeight = 0.0f;
  static constexpr float kDanceClearance = 0.5f;
  // A swarm smaller than this dances on a ring of these half-widths (x across the bee's
  // way, y up) instead of at random places in the disc: upright across the stretch, facing
  // the camera behind the bee whichever way the stretch runs, and narrow enough that the
  // whole figure stays in a phone's portrait view.
  static constexpr std::size_t kFullFigureBelow = 8;
  static constexpr glm::vec2 kRingRadius{3.2f, 2.4f};

  void Setup(PlayerMain& playerMain) override;
  void Go() override;
  void UnUpdate() override;

  // Started and not awaited.
  engine::Task<> AddNewFollower(engine::Transform& follower);
  engine::Task<> LoseAllFollowers();
  void EndGameDance();

  static void Fields(engine::FieldList<PlayerFollowerManager>& f) {
    f.Add("Limit", &PlayerFollowerManager::Limit).Add("GroundHeight", &PlayerFollowerManager::GroundHeight);
  }

 private:
  void RegisterPoints(const glm::vec3& playerPosition);
  void MoveFollowers(const glm::vec3& playerPosition);
  void Pulse(FollowerInfo& follower);
  engine::Routine DanceRoutine();
  void ReserveHistory();

  void PlaceFollowers(const glm::vec3& playerPosition);
  // A frame's passes over the swarm, by follower: its new world position and its transform
  // while it is both moved and turned (else null); `aside_` lists the followers whose object
  // lives but that only move or only turn, if any.
  std::vector<glm::vec3> at_;
  std::vector<engine::Transform*> placed_;
  std::vector<std::size_t> aside_;
};
