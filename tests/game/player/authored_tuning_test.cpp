/*
 * Checks that tuning numbers can be set from JSON and fall back to the game's values when left
 * out. A table row names a component type and field, a value to author and the default. Each row
 * builds two templates, one with the field and one without, instantiates both in a world, and
 * reads the number back from the component through a member pointer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/player/player_movement_control.h"
#include "game/player/player_trigger_control.h"
#include "game/track/honey_walls.h"
#include "game/track/i_follower.h"

namespace {
// Each tuning number, authored under its name, lands in its own field; left out, it
// keeps the game's value.
struct Tunable {
  const char* type;
  const char* field;
  const char* authored;  // as written in JSON
  // Held as double whatever the field's own type, so one table serves integer and floating fields.
  double shipped;
  std::function<double(engine::SceneObject&)> read;
};

// Deduces the component type from the member pointer and widens the value to double. The object
// must carry that component, since the pointer from GetComponent is dereferenced unchecked.
template <class C, class M>
std::function<double(engine::SceneObject&)> Read(M C::*member) {
  return [member](engine::SceneObject& o) { return static_cast<double>(o.GetComponent<C>()->*member); };
}
}  // namespace

TEST(AuthoredTuning, EachNumberIsAuthoredUnderItsName_AndDefaultsToTheGamesValue) {
  using M = PlayerMovementControl;
  // Defaults such as 0.1f keep the suffix because a float 0.1 widened to double is about
  // 0.10000000149, which EXPECT_DOUBLE_EQ tells apart from 0.1. The authored values, such as
  // 0.375, are exact in binary and differ from their defaults. Within PlayerMovementControl they
  // also differ from one another, so a number landing in the wrong field would show.
  const Tunable cases[] = {
      {"PlayerMovementControl", "SpeedTweenSeconds", "2.5", 1.0, Read(&M::SpeedTweenSeconds)},
      {"PlayerMovementControl", "KnockBackSpeedFactor", "3.5", 2.0, Read(&M::KnockBackSpeedFactor)},
      {"PlayerMovementControl", "KnockBackTweenSeconds", "0.25", 0.1f, Read(&M::KnockBackTweenSeconds)},
      {"PlayerMovementControl", "KnockBackSlideSeconds", "0.5", 0.2, Read(&M::KnockBackSlideSeconds)},
      {"PlayerMovementControl", "StunnedSidewayShare", "0.75", 0.2f, Read(&M::StunnedSidewayShare)},
      {"PlayerMovementControl", "BonusClipBase", "0.125", 0.1f, Read(&M::BonusClipBase)},
      {"PlayerMovementControl", "BonusClipSpan", "0.375", 0.7f, Read(&M::BonusClipSpan)},
      {"PlayerMovementControl", "BonusFullSwarm", "6", 10, Read(&M::BonusFullSwarm)},
      {"PlayerMovementControl", "BonusClipMax", "0.625", 0.8f, Read(&M::BonusClipMax)},
      {"PlayerMovementControl", "BonusBoost", "11", 22, Read(&M::BonusBoost)},
      {"PlayerMovementControl", "BonusBoostSeconds", "4", 8, Read(&M::BonusBoostSeconds)},
      {"PlayerMovementControl", "EndgameDelay", "1", 3, Read(&M::EndgameDelay)},
      {"PlayerTriggerControl", "BoostSeconds", "7", 5, Read(&PlayerTriggerControl::BoostSeconds)},
      {"HoneyWalls", "BurstPoints", "9", 5, Read(&HoneyWalls::BurstPoints)},
      {"IFollower", "JoinPoints", "3", 1, Read(&IFollower::JoinPoints)},
  };
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  engine::World world;
  for (const Tunable& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    // Left without its closing brace so the authored template can add a field: {"type":
    // "HoneyWalls", "BurstPoints": 9}. The shipped template closes it at once.
    const std::string component = std::string(R"({"type": ")") + c.type + "\"";
    auto authored = engine::Template::ParseText(
        R"({"name": "A", "components": [)" + component + ", \"" + c.field + "\": " + c.authored + "}]}", "tuning.json");
    auto shipped = engine::Template::ParseText(R"({"name": "S", "components": [)" + component + "}]}", "tuning.json");
    EXPECT_DOUBLE_EQ(c.read(world.Instantiate(*authored)), std::stod(c.authored));
    EXPECT_DOUBLE_EQ(c.read(world.Instantiate(*shipped)), c.shipped);
  }
  // Removes the silent sink, so tests that run later in this process don't lose their log output.
  engine::Log::SetSink(nullptr);
}
