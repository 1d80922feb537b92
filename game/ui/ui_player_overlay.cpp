/*
 * Keeps the playing overlay in step with the game. Update polls the score and combo systems every
 * frame, while swarm, level and progress are pushed in through the setters. The last shown score,
 * combo, swarm and level are remembered, so those texts are rewritten only on a change. A rise in
 * score or swarm also resets an age, from which Update works out the size of that text.
 */
#include "game/ui/ui_player_overlay.h"

#include <algorithm>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/score_system.h"
#include "game/ui/components_subframe.h"
#include "game/ui/image_subframe.h"
#include "game/ui/text_subframe.h"

BEELINE_COMPONENT(UI_PlayerOverlay, "UI_PlayerOverlay");

namespace {
using Overlay = Enum_Menu_PlayerOverlayComponent;

// A swell that settles: full at the change, gone after the pop time.
float PopScale(float age) {
  // The ages start at 1e9, so nothing swells before the first rise. This test also keeps u from
  // going negative, where its square would grow the text again.
  if (age >= UI_PlayerOverlay::kPopTime) return 1.0f;
  // Age 0 gives a scale of 1.35; age 0.125, half the pop time, gives u = 0.5 and 1 + 0.35 * 0.25 =
  // 1.0875.
  const float u = 1.0f - age / UI_PlayerOverlay::kPopTime;
  return 1.0f + UI_PlayerOverlay::kPopScale * u * u;
}
}  // namespace

UI_CTMProGUISubframe* UI_PlayerOverlay::Text(Enum_Menu_PlayerOverlayComponent e) const {
  return Quietly(TMProDictionary, engine::EnumName(e));
}

UI_CImageSubframe* UI_PlayerOverlay::Image(Enum_Menu_PlayerOverlayComponent e) const {
  return Quietly(ImageDictionary, engine::EnumName(e));
}

void UI_PlayerOverlay::Update() {
  const float dt = engine::Time::deltaTime;
  scorePopAge_ += dt;
  swarmPopAge_ += dt;
  // Without a score system the overlay falls back to 0, as the combo does below.
  const std::int32_t score = ScoreSystem::instance ? ScoreSystem::instance->Score() : 0;
  if (score != shownScore_) ShowScore(score);
  ShowCombo(ComboSystem::instance ? ComboSystem::instance->TotalCombo() : 0);
  // The scale is set every frame, not only during a swell, so the text ends at exactly 1.
  if (UI_CTMProGUISubframe* text = Text(Overlay::PlayerScoreText)) text->transform().SetLocalScale(glm::vec3(PopScale(scorePopAge_)));
  if (UI_CTMProGUISubframe* text = Text(Overlay::SwarmText)) text->transform().SetLocalScale(glm::vec3(PopScale(swarmPopAge_)));
}

void UI_PlayerOverlay::ShowScore(std::int32_t score) {
  // A new level starting from zero is no reason to cheer.
  if (score > shownScore_) scorePopAge_ = 0.0f;
  // Recorded even when the text is absent, so shownScore() still reports the score.
  shownScore_ = score;
  if (UI_CTMProGUISubframe* text = Text(Overlay::PlayerScoreText)) text->ChangeText(score);
}

void UI_PlayerOverlay::ShowCombo(std::int32_t combo) {
  // shownCombo_ starts at -1, so the first combo of 0 gets through and blanks the authored text.
  if (combo == shownCombo_) return;
  shownCombo_ = combo;
  // A combo of one is just a pickup.
  if (UI_CTMProGUISubframe* text = Text(Overlay::ComboText))
    text->ChangeText(combo >= 2 ? "x" + std::to_string(combo) : std::string());
}

void UI_PlayerOverlay::SetLevel(int number) {
  if (number == shownLevel_) return;
  shownLevel_ = number;
  if (UI_CTMProGUISubframe* text = Text(Overlay::LevelText)) text->ChangeText(number);
}

void UI_PlayerOverlay::SetSwarm(int size) {
  if (size == shownSwarm_) return;
  // -1 means no size has been reported yet: the first report fills in the text without a swell.
  // After that 5 to 8 swells, 8 to 5 only changes the number.
  if (size > shownSwarm_ && shownSwarm_ >= 0) swarmPopAge_ = 0.0f;
  shownSwarm_ = size;
  if (UI_CTMProGUISubframe* text = Text(Overlay::SwarmText)) text->ChangeText(size);
}

void UI_PlayerOverlay::SetProgress(float share) {
  progress_ = std::clamp(share, 0.0f, 1.0f);
  if (UI_CImageSubframe* fill = Image(Overlay::ProgressFill)) {
    // Only x carries the progress; y and z keep their present scale.
    glm::vec3 s = fill->transform().localScale();
    s.x = progress_;
    fill->transform().SetLocalScale(s);
  }
}
