#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "game/ui/menu_sub_frame.h"

class ComboSystem;
class ScoreSystem;

// The menu class of the overlay shown while playing: the score at the top centre (it
// swells for a moment when it changes) with the running combo under it, the swarm's
// size beside a bee icon, the level number and a thin progress bar of the track. The
// score and the combo say when they change (each level brings new ones, heard from
// their first frame on); what they said is shown once a frame. The bee reports its
// swarm, level and progress.
class UI_PlayerOverlay : public Base::B_UI_MenuSubFrame {
 public:
  static constexpr float kPopTime = 0.25f;
  static constexpr float kPopScale = 0.35f;
  // How much larger the combo is drawn for each step past x2 (up to x9).
  static constexpr float kComboGrowth = 0.08f;
  // The combo's colour and size (a factor of its authored font size) at a count.
  static glm::vec4 ComboColour(std::int32_t combo);
  static float ComboSize(std::int32_t combo);

  void SetSwarm(int size);
  void SetLevel(int number);
  // 0 at the start of the track, 1 at its end.
  void SetProgress(float share);

  std::int32_t shownScore() const { return shownScore_; }
  int shownSwarm() const { return shownSwarm_; }
  float shownProgress() const { return progress_; }

  void Update() override;
  void OnDestroy() override;

  static void Fields(engine::FieldList<UI_PlayerOverlay>& f) { MenuFields(f); }

 private:
  // Quiet lookups: a menu built without one of the widgets (an older layout, a test) just
  // shows less, every frame, without filling the log.
  UI_CTMProGUISubframe* Text(Enum_Menu_PlayerOverlayComponent e) const;
  UI_CImageSubframe* Image(Enum_Menu_PlayerOverlayComponent e) const;
  void ShowScore(std::int32_t score);
  void ShowCombo(std::int32_t combo);
  // Follows the score and combo of the level now playing: a new one is subscribed to and
  // its value taken as heard; none is heard as 0.
  void Listen();
  void HeardScore(std::int32_t score) { heardScore_ = score; }
  void HeardCombo(std::int32_t combo) { heardCombo_ = combo; }

  engine::Ref<ScoreSystem> scoreSource_;
  engine::Ref<ComboSystem> comboSource_;
  bool scoreHeld_ = false, comboHeld_ = false;
  bool listening_ = false;
  std::int32_t heardScore_ = 0;
  std::int32_t heardCombo_ = 0;

  std::int32_t shownScore_ = 0;
  std::int32_t shownCombo_ = -1;
  int shownSwarm_ = -1;
  int shownLevel_ = -1;
  float progress_ = 0.0f;
  float scorePopAge_ = 1e9f;
  float swarmPopAge_ = 1e9f;
  float comboPopAge_ = 1e9f;
  float comboFontSize_ = 0.0f;  // as authored, read at the first combo shown
};
