#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_system.h"
#include "game/track/interactable_type.h"

class InteractableBase;
namespace engine {
class SplineComputer;
}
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

  // How well it plays, 0 to 1. At every skill it plans a way through what it reads ahead
  // (the most pickups, no knock-back, slides it can make in time) and answers what it sees
  // after a reaction time: 0.2 s at 1, 0.4 s at 0. At 1 (the default) it reads 28 units
  // ahead and steers exactly where it means to. Below 1 it reads less far ahead, its aim
  // wanders (a slow drift, typically 0.4 units off at 0.5 and twice that at 0), and now
  // and then it looks away for a moment (up to a second at 0) and the finger keeps its
  // last lane. The slips are drawn from the
  // seed, the same draws at every skill and scaled by how clumsy the skill is, so a skill
  // and a seed always play a level the same way.
  Autopilot() {
    reports_.reserve(kKeptReports);
    for (auto* row : {&value_, &next_}) row->reserve(kMaxLanes);
    for (auto* row : {&first_, &nextFirst_}) row->reserve(kMaxLanes);
  }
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
    float along = 0.0f;    // where it stands on the road: how far from its start
    float across = 0.0f;   // and how far right of its centre line
    float sweep = 0.0f;    // a slider: how far either side of that it goes
    float width = 0.0f;    // how near across it acts, where not as its kind (a gate's post, a ring)
  };

  void Look(engine::World& world, PlayerMain& player);
  void Steer(engine::World& world, engine::Transform& bee);
  float ChooseLane(const glm::vec3& bee, const glm::vec3& forward, const glm::vec3& right, float beeLateral);
  // A lane chosen now reaches the finger after the reaction time, with the aim's error
  // (or never, when the correction is missed); Reaching() is the lane it works towards.
  void Respond(float chosen);
  float Reaching();
  float NextUniform();  // [0, 1), from the skill's own stream
  float ReactionSeconds() const;
  void Finish();

  engine::Ref<PlayerMain> player_;
  engine::Ref<engine::Transform> model_;
  std::vector<Seen> seen_;
  struct Ahead {
    float distance, across;
    InteractableType type;
    float sweep;
    float width;
  };
  std::vector<Ahead> ahead_;
  // The wind lanes of the road, read as their streaks show them: where each blows, how hard.
  struct Wind {
    float from, to, push;
  };
  std::vector<Wind> winds_;
  void LookAtWinds(engine::World& world);
  float WindDrag(float dt) const;
  // The plan's working rows, one value per lane, kept to spare the allocation.
  static constexpr std::size_t kMaxLanes = 64;
  std::vector<float> value_, next_;
  std::vector<int> first_, nextFirst_;
  glm::vec2 rest_{-1.0f, -1.0f};
  glm::vec2 pointer_{0.0f};
  bool pressed_ = false;
  bool flying_ = false;
  bool finished_ = false;
  bool movingBack_ = false;
  std::optional<glm::vec3> lastPosition_;
  float lastLateral_ = 0.0f;
  engine::Ref<engine::SplineComputer> road_;  // the road the objects were read on
  float roadLength_ = 0.0f;
  float along_ = 0.0f;   // how far along that road the bee is
  bool onRoad_ = false;  // the bee flies that road (not the bonus stretch after it)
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
  // The choices on their way to the finger, oldest first: a ring, so that steering never
  // allocates. A choice comes every third frame and waits at most 0.4 s; were the ring
  // ever full, the oldest choice is taken at once.
  static constexpr std::size_t kPendingRoom = 64;
  std::array<Pending, kPendingRoom> pending_{};
  std::size_t pendingFirst_ = 0, pendingCount_ = 0;
  float reaching_ = 0.0f;  // the lane the finger works towards
  float aimDrift_ = 0.0f;  // the hand's slowly wandering aim before scaling (typically within 0.4)
  double lapseUntil_ = 0.0;  // looking away until then
  float speed_ = 0.0f;       // the bee's forward speed, seen from its motion
  double clock_ = 0.0;
  LevelReport current_;
  // Room for a long run's reports, so finishing a level does not allocate.
  static constexpr std::size_t kKeptReports = 64;
  std::vector<LevelReport> reports_;
};
