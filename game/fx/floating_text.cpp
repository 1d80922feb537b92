#include "game/fx/floating_text.h"

#include <algorithm>

#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_scene.h"
#include "engine/render/text_mesh.h"
#include "game/fx/vfx_manager.h"
#include "game/levels/level_manager.h"

void FloatingText::Fields(engine::FieldList<FloatingText>& f) {
  f.Add("lifetime", &FloatingText::lifetime).Add("rise", &FloatingText::rise);
}

std::vector<engine::Ref<FloatingText>>& FloatingText::Idle() {
  // Handles, not pointers: a text put away goes with its level (or World), and its
  // handle turns empty then.
  static std::vector<engine::Ref<FloatingText>> idle;
  return idle;
}

FloatingText* FloatingText::TakeIdle(engine::World& world, engine::Transform* parent) {
  auto& idle = Idle();
  for (std::size_t i = idle.size(); i-- > 0;) {
    FloatingText* text = idle[i].get();
    const bool live = text && !text->isDestroyRequested() && &text->world() == &world;
    if (live && text->transform().parent() != parent) continue;  // another level's, left as it is
    // Taken, or gone (its level or World went): either way out of the list.
    idle[i] = std::move(idle.back());
    idle.pop_back();
    if (live) return text;
  }
  return nullptr;
}

std::vector<engine::Ref<FloatingText>>& FloatingText::Stocked() {
  static std::vector<engine::Ref<FloatingText>> stocked;
  return stocked;
}

FloatingText* FloatingText::TakeStocked(engine::World& world) {
  auto& stocked = Stocked();
  for (std::size_t i = 0; i < stocked.size(); ++i) {
    FloatingText* text = stocked[i].get();
    if (!text || text->isDestroyRequested() || &text->world() != &world) continue;
    stocked.erase(stocked.begin() + static_cast<std::ptrdiff_t>(i));
    return text;
  }
  return nullptr;
}

void FloatingText::Prepare(engine::World& world, std::size_t count) {
  std::erase_if(Stocked(), [](const engine::Ref<FloatingText>& t) { return !t || t->isDestroyRequested(); });
  engine::Transform* parent = Base::B_LC_LevelManager::ObjectSpawnParent.get();
  std::size_t ready = 0;
  for (const auto& t : Idle()) ready += t && !t->isDestroyRequested() && &t->world() == &world && t->transform().parent() == parent;
  for (const auto& t : Stocked()) ready += &t->world() == &world;
  // Room for them to show and be put away without allocating in the frames.
  Idle().reserve(Idle().size() + count);
  engine::RenderScene::Of(world).List<engine::TextMesh>().Reserve(count);
  if (parent) parent->ReserveChildren(count);
  for (; ready < count; ++ready) {
    engine::SceneObject& object = world.CreateUnbuilt("FloatingText", nullptr);
    object.AddComponent<engine::TextMesh>();
    Stocked().emplace_back(&object.AddComponent<FloatingText>());
  }
}

FloatingText* FloatingText::Spawn(engine::World& world, const glm::vec3& where, const std::string& text) {
  engine::Transform* parent = Base::B_LC_LevelManager::ObjectSpawnParent.get();
  FloatingText* floating = TakeIdle(world, parent);
  // One kept unbuilt is finished below as a new one is made: under the parent first.
  FloatingText* stocked = floating ? nullptr : TakeStocked(world);
  if (stocked) stocked->transform().SetParent(parent, false);
  engine::SceneObject& object = floating    ? floating->gameObject()
                                : stocked ? stocked->gameObject()
                                          : world.CreateObject("FloatingText", parent);
  if (floating) {
    // Everything its last showing changed goes back to what a new one starts from.
    floating->lifetime = kLifetime;
    floating->rise = kRise;
    floating->age_ = 0.0f;
    floating->shownFrame_ = world.frame();
    floating->restarting_ = true;
    object.transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  object.transform().SetPosition(where);
  auto& mesh = floating || stocked ? *object.GetComponent<engine::TextMesh>() : object.AddComponent<engine::TextMesh>();
  if (floating) mesh.outlineColor = engine::TextMesh::kDefaultOutlineColor;
  if (floating || stocked) mesh.TakeNewRenderOrder();
  mesh.text = text;
  mesh.size = 0.75f;
  mesh.color = glm::vec4(1.0f, 0.79f, 0.16f, 1.0f);  // the bee's gold
  mesh.outline = 0.06f;
  if (stocked) {
    world.FinishBuilding(object);  // wakes now and starts in the next frame, as a new one
    return stocked;
  }
  if (!floating) return &object.AddComponent<FloatingText>();
  object.SetActive(true);
  return floating;
}

void FloatingText::PickupPop(engine::World& world, const glm::vec3& where, int points) {
  if (Base::B_VFM_EffectsManager* effects = Base::B_VFM_EffectsManager::instance.get())
    if (Base::PooledParticle* pop = effects->SpawnAParticle(Enum_Particles::PickupPop, where, glm::quat(1, 0, 0, 0)))
      pop->PlayParticle();
  if (points > 0) (void)Spawn(world, where + glm::vec3(0.0f, 0.6f, 0.0f), "+" + std::to_string(points));
}

void FloatingText::Start() { Begin(); }

void FloatingText::Begin() {
  restarting_ = false;
  followsCamera_ = false;
  origin_ = transform().position();
  if (auto* mesh = GetComponent<engine::TextMesh>()) size_ = mesh->size;
  if (engine::Camera* camera = engine::Camera::main()) {
    fromCamera_ = origin_ - camera->transform().position();
    followsCamera_ = true;
  }
}

void FloatingText::LateUpdate() {
  if (restarting_) {
    if (world().frame() == shownFrame_) return;
    Begin();
  }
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
  if (t >= 1.0f) {
    gameObject().SetActive(false);
    Idle().emplace_back(this);
  }
}

BEELINE_COMPONENT(FloatingText, "FloatingText");
