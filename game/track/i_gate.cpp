#include "game/track/i_gate.h"

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_layers.h"
#include "game/fx/floating_text.h"
#include "game/scoring/level_score.h"
#include "game/track/i_knocback.h"

void IGate::Start() {
  posts_.clear();
  for (engine::Transform* child : transform().children())
    if (auto* post = child->gameObject().GetComponent<IKnocback>()) posts_.emplace_back(post);
}

std::int32_t IGate::BonusPoints() const { return std::clamp(Bonus, 0, 1000); }

bool IGate::PostsStanding() const {
  // A post the bee touched has given way: its collider is off until it comes back.
  for (const auto& post : posts_) {
    const IKnocback* p = post.get();
    if (!p) return false;
    const auto* collider = p->GetComponent<engine::Collider>();
    if (!collider || !collider->enabled() || !p->gameObject().activeInHierarchy()) return false;
  }
  return !posts_.empty();
}

void IGate::OnTriggerEnter(engine::Collider& other) {
  if (threaded_ || other.gameObject().layer() != Base::GameLayers::Player) return;
  // A gate with a post down is only a gap; it is threaded only whole.
  if (!PostsStanding()) return;
  passing_ = true;
  bee_ = &other.transform();
}

void IGate::Update() {
  if (!passing_) return;
  engine::Transform* bee = bee_.get();
  if (!bee || !PostsStanding()) {
    // Gone, or a post was touched on the way through: a knock-back, not a thread.
    passing_ = false;
    return;
  }
  const float beyond = glm::dot(bee->position() - transform().position(), transform().forward());
  if (beyond < kPassedBeyond) return;
  passing_ = false;
  threaded_ = true;
  const glm::vec3 where = bee->position();
  SoundManager::PlayAt(Sfx::Gate, where);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
  const std::int32_t points = LevelScore::Award(BonusPoints(), LevelScore::Source::Gate);
  (void)FloatingText::Spawn(world(), where + glm::vec3(0.0f, 1.6f, 0.0f), "+" + std::to_string(points));
}

BEELINE_COMPONENT(IGate, "IGate");
