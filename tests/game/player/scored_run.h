#pragma once
#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/level_score.h"
#include "game/scoring/score_system.h"

// A level's scoring as the scene has it: a combo, a score counting with it and the level's
// score over both, under `parent` (none: at the top). A combo window below 0 keeps the
// combo's own.
inline LevelScore& AddLevelScoring(engine::World& world, engine::SceneObject* parent, float comboSeconds = -1.0f) {
  engine::Transform* under = parent ? &parent->transform() : nullptr;
  auto& combo = world.CreateObject("Combo", under).AddComponent<ComboSystem>();
  if (comboSeconds >= 0.0f) combo.addingComboTime = comboSeconds;
  auto& score = world.CreateObject("Score", under).AddComponent<ScoreSystem>();
  score.combo = true;
  score.comboSystem = &combo;
  auto& level = world.CreateObject("Level", under).AddComponent<LevelScore>();
  level.scoreSystem = &score;
  level.comboSystem = &combo;
  return level;
}

// The scoring's instances let go, as a test's world goes.
inline void ForgetLevelScoring() {
  ScoreSystem::instance = nullptr;
  ComboSystem::instance = nullptr;
  LevelScore::instance = nullptr;
}

// The shipped player on a straight track along +Z of the given length.
inline engine::SceneObject& AddPlayerOnStraightTrack(engine::World& world, float length,
                                                     engine::SplineComputer** track = nullptr) {
  auto& spline = world.CreateObject("Track").AddComponent<engine::SplineComputer>();
  spline.SetPoints({{0, 0, 0}, {0, 0, length / 2.0f}, {0, 0, length}});
  engine::SceneObject& player = world.Instantiate("Prefabs/Player");
  player.GetComponent<engine::SplineFollower>()->spline = &spline;
  if (track) *track = &spline;
  return player;
}
