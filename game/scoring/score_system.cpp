#include "game/scoring/score_system.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/util/single_instance.h"

void ScoreSystem::Awake() {
  Base::ClaimInstance(instance, *this);
}

void ScoreSystem::OnEnable() { ScoreAdd.Add(Base::Action<std::int32_t>::Bind<&ScoreSystem::AddScore>(*this)); }

void ScoreSystem::OnDisable() { ScoreAdd.Remove(Base::Action<std::int32_t>::Bind<&ScoreSystem::AddScore>(*this)); }

void ScoreSystem::SetScore(std::int32_t value) {
  if (value == score_) return;
  score_ = value;
  Changed.Invoke(value);
}

void ScoreSystem::AddScore(std::int32_t value) {
  // A score past the 32-bit range wraps around rather than overflowing.
  SetScore(static_cast<std::int32_t>(static_cast<std::uint32_t>(score_) + static_cast<std::uint32_t>(value)));
  if (!combo) return;
  if (!comboSystem) {
    // The score is kept; only the combo step is lost, and the scene wants fixing.
    if (!warnedMissingComboSystem_) engine::Log::Warning("ScoreSystem on \"" + gameObject().Path() + "\": combo is set but comboSystem is missing");
    warnedMissingComboSystem_ = true;
    return;
  }
  comboSystem->ComboAdd.Invoke(1);
}

void ScoreSystem::Fields(engine::FieldList<ScoreSystem>& f) {
  f.Add("combo", &ScoreSystem::combo).Add("comboSystem", &ScoreSystem::comboSystem);
}

BEELINE_COMPONENT(ScoreSystem, "ScoreSystem");
