#include "game/ui/ui_player_overlay.h"

#include <algorithm>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "game/audio/sound_manager.h"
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
  comboPopAge_ += dt;
  Listen();
  if (heardScore_ != shownScore_) ShowScore(heardScore_);
  ShowCombo(heardCombo_);
  if (UI_CTMProGUISubframe* text = Text(Overlay::PlayerScoreText)) text->transform().SetLocalScale(glm::vec3(PopScale(scorePopAge_)));
  if (UI_CTMProGUISubframe* text = Text(Overlay::SwarmText)) text->transform().SetLocalScale(glm::vec3(PopScale(swarmPopAge_)));
  if (UI_CTMProGUISubframe* text = Text(Overlay::ComboText)) text->transform().SetLocalScale(glm::vec3(PopScale(comboPopAge_)));
}

namespace {
// Moves the subscription from what `source` held to `now` when they differ, or when
// what it held (`held`) is gone; true when it moved.
template <class Source, auto Handler, class Overlay>
bool Follow(engine::Ref<Source>& source, bool& held, Source* now, bool listening, Overlay& overlay) {
  if (listening && source.get() == now && (now || !held)) return false;
  const auto handler = Base::Action<std::int32_t>::template Bind<Handler>(overlay);
  if (Source* before = source.get()) before->Changed.Remove(handler);
  source = engine::Ref<Source>(now);
  held = now != nullptr;
  if (now) now->Changed.Add(handler);
  return true;
}
}  // namespace

void UI_PlayerOverlay::Listen() {
  if (Follow<ScoreSystem, &UI_PlayerOverlay::HeardScore>(scoreSource_, scoreHeld_, ScoreSystem::instance.get(), listening_, *this))
    heardScore_ = scoreSource_ ? scoreSource_->Score() : 0;
  if (Follow<ComboSystem, &UI_PlayerOverlay::HeardCombo>(comboSource_, comboHeld_, ComboSystem::instance.get(), listening_, *this))
    heardCombo_ = comboSource_ ? comboSource_->TotalCombo() : 0;
  listening_ = true;
}

void UI_PlayerOverlay::OnDestroy() {
  if (ScoreSystem* s = scoreSource_.get()) s->Changed.Remove(Base::Action<std::int32_t>::Bind<&UI_PlayerOverlay::HeardScore>(*this));
  if (ComboSystem* c = comboSource_.get()) c->Changed.Remove(Base::Action<std::int32_t>::Bind<&UI_PlayerOverlay::HeardCombo>(*this));
  Base::B_UI_MenuSubFrame::OnDestroy();
}

void UI_PlayerOverlay::ShowScore(std::int32_t score) {
  // A new level starting from zero is no reason to cheer.
  if (score > shownScore_) scorePopAge_ = 0.0f;
  // Recorded even when the text is absent, so shownScore() still reports the score.
  shownScore_ = score;
  if (UI_CTMProGUISubframe* text = Text(Overlay::PlayerScoreText)) text->ChangeText(score);
}

glm::vec4 UI_PlayerOverlay::ComboColour(std::int32_t combo) {
  // Honey at x2, warming to a hot orange-red by x9.
  const float t = std::clamp(static_cast<float>(combo - 2) / 7.0f, 0.0f, 1.0f);
  const glm::vec3 honey(0xE8 / 255.0f, 0x9A / 255.0f, 0x00 / 255.0f), hot(0xE0 / 255.0f, 0x45 / 255.0f, 0x2B / 255.0f);
  return glm::vec4(glm::mix(honey, hot, t), 1.0f);
}

float UI_PlayerOverlay::ComboSize(std::int32_t combo) {
  return 1.0f + kComboGrowth * static_cast<float>(std::clamp(combo, 2, 9) - 2);
}

void UI_PlayerOverlay::ShowCombo(std::int32_t combo) {
  if (combo == shownCombo_) return;
  // A climbing combo pops; one that ends just goes.
  if (combo > shownCombo_ && combo >= 2 && shownCombo_ >= 0) {
    comboPopAge_ = 0.0f;
    // Heard as well as seen: each step a tick higher.
    SoundManager::ComboClimbed(combo);
  }
  shownCombo_ = combo;
  UI_CTMProGUISubframe* text = Text(Overlay::ComboText);
  if (!text) return;
  // A combo of one is just a pickup.
  text->ChangeText(combo >= 2 ? "x" + std::to_string(combo) : std::string());
  if (engine::ui::Text* t = text->TextComponent.get()) {
    if (comboFontSize_ <= 0.0f) comboFontSize_ = t->FontSize;
    // It grows and warms as it climbs, so a long run is seen from the corner of an eye.
    t->FontSize = comboFontSize_ * ComboSize(combo);
    t->Color = ComboColour(combo);
  }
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
