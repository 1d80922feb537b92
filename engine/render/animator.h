#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace engine {

// One named animation state. The motion is procedural, on the animator's target
// relative to its rest pose: a turn about the up axis (`spin`, degrees per second), a bob
// up and down (`bobHeight` units at `bobFrequency` Hz) and a sway about the forward axis
// (`swayAngle` degrees at `swayFrequency` Hz). A state of all zeros only keeps time.
struct AnimatorState {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = true;
  float spin = 0.0f;
  float bobHeight = 0.0f;
  float bobFrequency = 1.0f;
  float swayAngle = 0.0f;
  float swayFrequency = 1.0f;
  static void Fields(FieldList<AnimatorState>& f);
};

// A state's pose at one moment of its clock. Idle objects of one kind share their state's
// numbers and, started together, their clock: one motion serves them all.
struct AnimatorMotion {
  std::array<float, 6> key{};  // the state's numbers and the time it was worked out for
  float bob = 0.0f;
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  static AnimatorMotion Of(const AnimatorState& s, float time);
  // To the bit: -0 is not 0.
  bool Matches(const AnimatorState& s, float time) const {
    // Bits through memcpy: the browser build's standard library has no std::bit_cast.
    auto bits = [](float f) {
      std::uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      return u;
    };
    auto differ = [&bits](float a, float b) { return bits(a) ^ bits(b); };
    return (differ(key[0], s.spin) | differ(key[1], s.bobHeight) | differ(key[2], s.bobFrequency) | differ(key[3], s.swayAngle) |
            differ(key[4], s.swayFrequency) | differ(key[5], time)) == 0;
  }
};

class Animator;
class AnimatorSystem;

// The rate of an animator's clock, read and set as a float. Alike animators share one
// clock, so a change is handed to the animator at once: it leaves the shared clock for
// one at its new rate, from the time it had reached.
class AnimatorSpeed {
 public:
  explicit AnimatorSpeed(Animator& owner) : owner_(&owner) {}
  AnimatorSpeed(const AnimatorSpeed&) = delete;
  AnimatorSpeed& operator=(const AnimatorSpeed&) = delete;
  AnimatorSpeed& operator=(float value);
  operator float() const { return value_; }

 private:
  Animator* owner_;
  float value_ = 1.0f;
};

// Plays named states at `speed`. Playing a state it does not have logs a warning and
// keeps the current state, as a missing animation should not stop a level.
// Authored: {"type": "Animator", "target": "#model", "defaultState": "Idle", "speed": 1,
//   "states": [{"name": "HiveWaltz", "length": 2, "spin": 180, "bobHeight": 0.15,
//               "bobFrequency": 2, "swayAngle": 12, "swayFrequency": 1}]}
// Without a target the object's first child moves (its visible model), else nothing.
// The clocks run and the targets are posed in the AnimatorSystem's pass, once the frame's
// cameras are placed. A clock takes the state's length and loop when the state is played.
class Animator : public Component {
 public:
  std::vector<AnimatorState> states;
  std::string defaultState;
  AnimatorSpeed speed{*this};
  Ref<Transform> target;

  static void Fields(FieldList<Animator>& f);

  // Starts `stateName` at `normalizedTime` (0..1 of its length).
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
  bool HasState(std::string_view stateName) const;
  // Empty before any state was played.
  const std::string& CurrentStateName() const { return current_ >= 0 ? states[static_cast<std::size_t>(current_)].name : none_; }
  bool IsPlaying(std::string_view stateName) const { return current_ >= 0 && CurrentStateName() == stateName; }
  // Time through the current state: 0..1 once, growing past 1 as a looping state repeats.
  float normalizedTime() const;
  // Puts the target back in its rest pose and stops.
  void Stop();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AnimatorSystem;
  friend class AnimatorSpeed;
  Transform* Target() const;
  void PlayState(std::size_t index, float normalizedTime);
  void SpeedChanged();
  void Pose();
  void Pose(const AnimatorMotion& motion);
  // The same, for a caller that has the target and the current state in hand.
  void Pose(Transform& target, const AnimatorState& state, const AnimatorMotion& motion) {
    if (state.bobHeight != 0.0f) target.SetLocalPosition(restPosition_ + glm::vec3(0.0f, motion.bob, 0.0f));
    if (state.spin != 0.0f || state.swayAngle != 0.0f) target.SetLocalRotation(restRotation_ * motion.turn);
  }
  const AnimatorState& CurrentState() const { return states[static_cast<std::size_t>(current_)]; }
  // Seconds of state time: the shared clock's while the animator is in the pass.
  float stateTime() const;

  int current_ = -1;
  float time_ = 0.0f;  // seconds of state time while on no clock
  AnimatorSystem* system_ = nullptr;  // set while on one of its clocks
  int clock_ = -1;
  // The grid entry of the animator's object while it has a target to pose, and the next
  // animator posed from the same entry.
  std::uint32_t spot_ = 0xffffffffu;
  Animator* nextAtSpot_ = nullptr;
  Transform* own_ = nullptr;  // the object's transform, kept while on the grid
  Ref<Transform> posed_;
  // The target's change stamp and the motion's key when last posed on a clock that stood.
  std::uint64_t stillStamp_ = 0;
  std::array<float, 6> stillKey_{};
  glm::vec3 restPosition_{0.0f};
  glm::quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool started_ = false;
  int systemIndex_ = -1;  // place in the AnimatorSystem's pass, -1 when not in it
  // A state played during a frame starts its clock on the next one, as it did when each
  // animator stepped in its own Update (states are played from delays and routines,
  // which resume after the Updates); the default state of Start steps in its frame.
  std::int64_t heldFrame_ = -1;
  static inline const std::string none_;
};

}  // namespace engine
