/*
 * Bursts a wall when the player enters its trigger and keeps its text label on screen until then
 * and after. Start gathers what the rest relies on: the particle system, the label with its
 * authored height, and the renderers to fade. The trigger plays the effects and fades the wall,
 * while LateUpdate separately lowers or raises the label to suit the camera.
 */
#include "game/track/honey_walls.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "engine/tween/tweens.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_layers.h"
#include "game/scoring/level_score.h"
#include "game/fx/floating_text.h"

void HoneyWalls::Start() {
  _renderers.clear();
  _particleSystem = GetComponent<engine::ParticleSystem>();
  for (engine::Transform* child : transform().children())
    if (child->gameObject().GetComponent<engine::TextMesh>()) {
      label_ = child;
      // The authored height is the upper limit the label returns to; it is kept because
      // KeepLabelInView overwrites the position.
      labelHeight_ = child->localPosition().y;
      break;
    }
  AddMeshRenderers(transform());
}

// Walks all levels below the given transform but leaves out that object's own renderer. Objects
// with text are skipped, so the label does not fade with the wall, though their children are still
// searched.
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
  // Points are given for the first entry only; the sound, haptics, particles and fade run on each
  // entry by the player.
  if (!burst_) {
    burst_ = true;
    const int points = LevelScore::Award(BurstPoints, LevelScore::Source::Wall);
    (void)FloatingText::Spawn(world(), other.transform().position() + glm::vec3(0.0f, 1.6f, 0.0f), "+" + std::to_string(points));
  }
  FadeObject();
  // Picked by position, so the order of the wall's children matters: the third one is hidden at
  // once instead of fading.
  if (engine::Transform* part = transform().GetChild(2)) part->gameObject().SetActive(false);
}

void HoneyWalls::LateUpdate() { KeepLabelInView(); }

void HoneyWalls::KeepLabelInView() {
  engine::Transform* label = label_.get();
  engine::Camera* camera = engine::Camera::main();
  if (!label || !camera) return;
  const glm::mat4 viewProjection = camera->ProjectionMatrix(1.0f) * camera->ViewMatrix();
  // How high on the screen (-1 bottom, 1 top) the label stands at a local height; a point
  // behind the camera counts as off the top.
  auto screenY = [&](float height) {
    const glm::vec3 at = transform().TransformPoint(glm::vec3(label->localPosition().x, height, label->localPosition().z));
    const glm::vec4 clip = viewProjection * glm::vec4(at, 1.0f);
    return clip.w > 1e-4f ? clip.y / clip.w : 2.0f;
  };
  // As the bee comes close the label would climb off the top of the screen and be cut:
  // it comes down the wall instead, as far as the wall's foot, and goes back up after.
  float height = labelHeight_;
  if (screenY(height) > kLabelTop) {
    float low = 0.0f, high = labelHeight_;
    if (screenY(low) > kLabelTop) height = low;
    else {
      // Halves the span between a height that fits and one too high; twelve rounds narrow a 4-unit
      // span to about 0.001. Taking low at the end gives a height that was tested and fits.
      for (int i = 0; i < 12; ++i) {
        const float mid = 0.5f * (low + high);
        (screenY(mid) > kLabelTop ? high : low) = mid;
      }
      height = low;
    }
  }
  glm::vec3 p = label->localPosition();
  if (p.y != height) {
    p.y = height;
    label->SetLocalPosition(p);
  }
}

void HoneyWalls::FadeObject() {
  for (auto& ref : _renderers)
    if (auto* r = ref.get()) engine::Tweens::Fade(*r, 0.0f, 0.2f);
}

BEELINE_COMPONENT(HoneyWalls, "HoneyWalls");
