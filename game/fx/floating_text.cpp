#include "game/fx/floating_text.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/text_mesh.h"
#include "game/fx/vfx_manager.h"
#include "game/levels/level_manager.h"

void FloatingText::Fields(engine::FieldList<FloatingText>& f) {
  f.Add("lifetime", &FloatingText::lifetime).Add("rise", &FloatingText::rise);
}

FloatingText* FloatingText::Spawn(engine::World& world, const glm::vec3& where, const std::string& text) {
  engine::SceneObject& object = world.CreateObject("FloatingText", Base::B_LC_LevelManager::ObjectSpawnParent.get());
  object.transform().SetPosition(where);
  auto& mesh = object.AddComponent<engine::TextMesh>();
  mesh.text = text;
  mesh.size = 0.75f;
  mesh.color = glm::vec4(1.0f, 0.79f, 0.16f, 1.0f);  // the bee's gold
  mesh.outline = 0.06f;
  return &object.AddComponent<FloatingText>();
}

void FloatingText::PickupPop(engine::World& world, const glm::vec3& where, int points) {
  if (Base::B_VFM_EffectsManager* effects = Base::B_VFM_EffectsManager::instance.get())
    if (Base::PooledParticle* pop = effects->SpawnAParticle(Enum_Particles::PickupPop, where, glm::quat(1, 0, 0, 0)))
      pop->PlayParticle();
  if (points > 0) (void)Spawn(world, where + glm::vec3(0.0f, 0.6f, 0.0f), "+" + std::to_string(points));
}

void FloatingText::Start() {
  origin_ = transform().position();
  if (auto* mesh = GetComponent<engine::TextMesh>()) size_ = mesh->size;
  if (engine::Camera* camera = engine::Camera::main()) {
    fromCamera_ = origin_ - camera->transform().position();
    followsCamera_ = true;
  }
}

void FloatingText::LateUpdate() {
  age_ += engine::Time::deltaTime;
  const float t = std::clamp(age_ / std::max(lifetime, 1e-3f), 0.0f, 1.0f);
  engine::Camera* camera = engine::Camera::main();
  // Kept where it appeared as the camera (following the bee) sees it, so it travels with
  // the bee instead of being left behind to loom in front of the lens; it rises quickly
  // at first, then settles (out-quad).
  const glm::vec3 base = camera && followsCamera_ ? camera->transform().position() + fromCamera_ : origin_;
  transform().SetPosition(base + glm::vec3(0.0f, rise * t * (2.0f - t), 0.0f));
  if (camera) transform().SetRotation(camera->transform().rotation());
  if (auto* mesh = GetComponent<engine::TextMesh>()) {
    // Grown in over its first tenth of a second, shrunk and faded away over its last
    // quarter: a half-transparent text over the track reads as a smudge.
    const float out = std::clamp((1.0f - t) * 4.0f, 0.0f, 1.0f);
    mesh->size = size_ * std::min(0.5f + 0.5f * std::min(1.0f, age_ / 0.1f), 0.3f + 0.7f * out);
    mesh->color.a = out;
    mesh->outlineColor.a = out;
  }
  if (t >= 1.0f) world().Destroy(gameObject());
}

BEELINE_COMPONENT(FloatingText, "FloatingText");
