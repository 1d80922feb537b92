#include "game/track/honey_walls.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "engine/tween/tweens.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_layers.h"
#include "game/flow/level_score.h"
#include "game/fx/floating_text.h"

void HoneyWalls::Start() {
  _renderers.clear();
  _particleSystem = GetComponent<engine::ParticleSystem>();
  AddMeshRenderers(transform());
}

void HoneyWalls::AddMeshRenderers(engine::Transform& t) {
  for (engine::Transform* child : t.children()) {
    engine::SceneObject& c = child->gameObject();
    if (auto* r = c.GetComponent<engine::MeshRenderer>(); r && !c.GetComponent<engine::TextMesh>())
      _renderers.emplace_back(r);
    if (child->childCount() > 0) AddMeshRenderers(*child);
  }
}

void HoneyWalls::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().layer() != Base::GameLayers::Player) return;
  SoundManager::PlayAt(Sfx::WallBurst, other.transform().position());
  HapticFeedback::Play(HapticFeedback::Touch::WallBurst);
  if (auto* ps = _particleSystem.get()) ps->Play();
  if (!burst_) {
    burst_ = true;
    const int points = LevelScore::Award(kBurstPoints, LevelScore::Source::Wall);
    (void)FloatingText::Spawn(world(), other.transform().position() + glm::vec3(0.0f, 1.6f, 0.0f), "+" + std::to_string(points));
  }
  FadeObject();
  if (engine::Transform* part = transform().GetChild(2)) part->gameObject().SetActive(false);
}

void HoneyWalls::FadeObject() {
  for (auto& ref : _renderers)
    if (auto* r = ref.get()) engine::Tweens::Fade(*r, 0.0f, 0.2f);
}

BEELINE_COMPONENT(HoneyWalls, "HoneyWalls");
