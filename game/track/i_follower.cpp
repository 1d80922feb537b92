#include "game/track/i_follower.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "game/fx/floating_text.h"
#include "game/track/dancer_stock.h"
#include "game/levels/level_manager.h"
#include "game/scoring/level_score.h"

void IFollower::Start() { Setup(); }

void IFollower::Setup() {
  InteractableBase::Setup();
  Itype = InteractableType::Follower;
  originalPosition = transform().position();
  originalRotation = transform().rotation();
  originalScale = transform().localScale();
  LevelScore::CountPickup();
  // The level's first "+1"s are ready before it runs (the same two for every follower).
  FloatingText::Prepare(world(), 2);
}

InteractableBase* IFollower::OnInteraction() {
  engine::Tweens::Scale(transform(), 0.8f, 0.3f);
  // Everything but the bee itself (its glow ring under it) belongs to the pickup on the
  // track, not to a member of the swarm.
  for (std::size_t i = 1; i < transform().childCount(); ++i)
    if (engine::Transform* part = transform().GetChild(i)) engine::Tweens::Scale(*part, 0.0f, 0.2f);
  const int points = LevelScore::Award(JoinPoints, LevelScore::Source::Follower);
  engine::Transform* model = transform().GetChild(0);
  FloatingText::PickupPop(world(), model ? model->position() : transform().position(), points);
  return InteractableBase::OnInteraction();
}

void IFollower::Die() {
  // A follower lost twice (it cannot be, but a second body would fight the first) keeps
  // the body it has.
  auto* body = GetComponent<engine::Rigidbody>();
  if (!body) body = &gameObject().AddComponent<engine::Rigidbody>();
  glm::vec3 p = transform().position();
  float a = static_cast<float>(engine::Random::Range(-3, 3));
  float b = static_cast<float>(engine::Random::Range(-3, 3));
  body->AddExplosionForce(500.0f, glm::vec3(p.x + a, p.y + b, p.z), 15.0f, 3.0f);
  float r1 = static_cast<float>(engine::Random::Range(0, 360));
  float r2 = static_cast<float>(engine::Random::Range(0, 360));
  float r3 = static_cast<float>(engine::Random::Range(0, 360));
  body->AddTorque(glm::vec3(r1, r2, 10.0f * r3));
}

engine::Task<> IFollower::End() {
  if (!DancerPrefab) {
    engine::Log::Error(gameObject().Path() + ": IFollower has no DancerPrefab, so it cannot dance");
    co_return;
  }
  engine::Transform* model = transform().GetChild(0);
  glm::vec3 scale = model ? model->localScale() : glm::vec3(1.0f);
  if (model) model->gameObject().SetActive(false);

  engine::World& world = gameObject().world();
  engine::SceneObject& dancer = DancerStock::Take(world, *DancerPrefab);
  dancer.transform().SetPosition(transform().position());
  dancer.transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // The dancer goes with the level; without a level in place it stays beside the
  // follower rather than outliving everything at the scene root.
  engine::Transform* parent = Base::B_LC_LevelManager::ObjectSpawnParent.get();
  if (!parent) parent = transform().parent();
  if (parent) dancer.transform().SetParent(parent, true);
  dancer.transform().SetLocalScale(scale);
  if (engine::Camera* camera = engine::Camera::main())
    engine::Tweens::LookAt(dancer.transform(), camera->transform().position(), 0.5f);

  engine::Ref<engine::SceneObject> dancerRef(&dancer);
  float r = engine::Random::Range(0.5f, 0.7f);
  co_await engine::Delay(static_cast<long long>(r * 1000.0f));
  if (!dancerRef) co_return;
  if (auto* animator = dancerRef->GetComponentInChildren<engine::Animator>()) animator->Play("HiveWaltz");
}

engine::Task<> IFollower::ReActivate() {
  engine::Ref<IFollower> self(this);
  co_await engine::Delay(5000);
  if (!engine::Application::IsPlaying() || !self) co_return;
  if (auto* body = self->GetComponent<engine::Rigidbody>()) self->gameObject().world().Destroy(*body);
  engine::Transform& t = self->transform();
  t.SetPosition(self->originalPosition);
  t.SetRotation(self->originalRotation);
  t.SetLocalScale(self->originalScale);
  self->EnableCollider();
}

BEELINE_COMPONENT(IFollower, "IFollower");
