#pragma once
#include <functional>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_system.h"
#include "game/track/interactable_type.h"

class InteractableBase;
class PlayerMain;

// Plays a level the way a person would: it looks at the bee and at the track objects
// ahead of it (where they stand and what they are), and drags the pointer through the
// input injection of the InputSystem, steering towards followers and boosts and away
// from knock-backs. It reads nothing else of the game's state. It also keeps count of
// what it saw happen, for a line per level.
//
// Add it to a World (world.System<Autopilot>()); it looks and injects after LateUpdate,
// so its pointer moves count for the next frame.
class Autopilot final : public engine::WorldSystem {
 public:
  struct LevelReport {
    int followersGathered = 0;
    int knockBacks = 0;
    double seconds = 0.0;
    int followersPlaced = 0;  // pickups the level held when the bee set off
  };

  // How well it plays, 0 to 1. At 1 (the default) it reads every object in time and
  // steers exactly where it means to. Below 1 it plays like a person: it answers what it
  // sees after a reaction time (0.2 s at 1, 0.4 s at 0), aims with an error, now and then
  // misses or makes a correction late, and reads less of the track ahead. The slips are
  // drawn from the seed, so a skill and a seed always play a level the same way.
  Autopilot() { reports_.reserve(kKeptReports); }
  void SetSkill(float skill, std::uint32_t seed);
  float skill() const { return skill_; }

  // Where the finger rests and grips again, in screen pixels (clear of the buttons).
  void SetRestPoint(glm::vec2 pixels) { rest_ = pixels; }
  // Clicks a point this frame (a press and a release), e.g. a menu button.
  static void Click(engine::World& world, glm::vec2 pixels);

  // Called once each time the bee turns into a dancer.
  std::function<void(const LevelReport&)> onLevelFinished;
  const std::vector<LevelReport>& reports() const { return reports_; }
  // Flying a level: the bee moves and has not reached its end yet.
  bool flying() const { return flying_; }
  // Where the autopilot wants the bee, sideways from the track's centre line.
  float targetLateral() const { return target_; }

  void OnAfterLateUpdate(engine::World& world) override;

 private:
  struct Seen {
    engine::Ref<InteractableBase> object;
    engine::Ref<engine::Transform> transform;
    glm::vec3 origin{0.0f};       // where it stood, in the world
    glm::vec3 localOrigin{0.0f};  // and in its parent's space, to see that it moved
    InteractableType type = InteractableType::SpeedBoost;
    bool counted = false;  // a follower seen joining the swarm
  };

  void Look(engine::World& world, PlayerMain& player);
  void Steer(engine::World& world, engine::Transform& bee);
  // Where the bee is across the road: measured against the road now and then, followed
  // from its sideways motion in between.
  float MeasureLateral(engine::Transform& bee, const glm::vec3& p, const glm::vec3& right);
  // Flight time and knock-backs (the bee moving back) of the level being played.
  void CountProgress(const glm::vec3& p, const glm::vec3& forward, float dt);
  // Followers that have left the place they stood at have joined the swarm.
  void CountGathered();
  // Drags the finger towards `aimAt`, gripping anew when the glass runs out.
  void MoveFinger(engine::World& world, float aimAt, float lateral, float lateralSpeed);
  float ChooseLane(const glm::vec3& bee, const glm::vec3& forward, const glm::vec3& right, float beeLateral);
  // A lane chosen now reaches the finger after the reaction time, with the aim's error
  // (or never, when the correction is missed); Reaching() is the lane it works towards.
  void Respond(float chosen);
  float Reaching();
  float NextUniform();  // [0, 1), from the skill's own stream
  void Finish();

  engine::Ref<PlayerMain> player_;
  engine::Ref<engine::Transform> model_;
  std::vector<Seen> seen_;
  struct Ahead {
    float distance, across;
    InteractableType type;
  };
  std::vector<Ahead> ahead_;
  glm::vec2 rest_{-1.0f, -1.0f};
  glm::vec2 pointer_{0.0f};
  bool pressed_ = false;
  bool flying_ = false;
  bool finished_ = false;
  bool movingBack_ = false;
  std::optional<glm::vec3> lastPosition_;
  float lastLateral_ = 0.0f;
  float lateral_ = 0.0f;
  int sinceProjection_ = 0;
  int sinceChoice_ = 0;
  float range_ = 4.0f;
  float target_ = 0.0f;
  float skill_ = 1.0f;
  std::uint64_t slipState_ = 0;
  float lookAhead_ = 28.0f;
  struct Pending {
    double at;
    float lane;
  };
  std::deque<Pending> pending_;
  float reaching_ = 0.0f;  // the lane the finger works towards
  double clock_ = 0.0;
  LevelReport current_;
  // Room for a long run's reports, so finishing a level does not allocate.
  static constexpr std::size_t kKeptReports = 64;
  std::vector<LevelReport> reports_;
};
