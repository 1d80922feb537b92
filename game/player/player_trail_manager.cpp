/*
 * Runs one trail's repeating cycle: a random pause, a spell of streaming from a random spot, a
 * one-second fade, then a fresh routine for the same record. Setup and Go only join the module
 * lifecycle; the cycle begins when randomTrails is started on this component.
 */
#include "game/player/player_trail_manager.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/tween/tweens.h"
#include "game/player/random_points.h"

void PlayerTrailManager::Fields(engine::FieldList<PlayerTrailManager>& f) {
  f.Add("SpawnTransform", &PlayerTrailManager::SpawnTransform)
      .Add("RendererExample", &PlayerTrailManager::RendererExample)
      .Add("TrailMaterials", &PlayerTrailManager::TrailMaterials)
      .Add("MaxTrailCount", &PlayerTrailManager::MaxTrailCount);
}

void PlayerTrailManager::Setup(PlayerMain& playerMain) { ModularBase::Setup(playerMain); }

void PlayerTrailManager::Go() { CanAct = true; }

// The result lies within 10 units of the given home.
glm::vec3 PlayerTrailManager::GetOriginPosition(const glm::vec3& originPosition) const {
  return originPosition + 10.0f * random_points::InsideUnitSphere();
}

namespace {
engine::Tween TweenTrailTime(engine::TrailRenderer& trail, float to, float duration) {
  engine::Ref<engine::TrailRenderer> ref = &trail;
  return engine::Tweens::To<float>([ref] { return ref ? ref->time : 0.0f; },
                                   [ref](float v) {
                                     if (engine::TrailRenderer* t = ref.get()) t->time = v;
                                   },
                                   to, duration)
      .SetLink(trail);
}
}  // namespace

engine::Routine PlayerTrailManager::randomTrails(TrailInfo info) {
  const float pause = engine::Random::Range(0.5f, 3.0f);
  const float SecondDelay = engine::Random::Range(0.5f, 7.0f);
  if (!info.Renderer) co_return;
  info.Renderer->emitting = false;
  info.Renderer->time = 0.0f;
  co_await engine::WaitSeconds(pause);

  // The renderer is checked again after each wait, since it may have been destroyed meanwhile; the
  // cycle then ends for good.
  if (!info.Renderer) co_return;
  info.Renderer->emitting = true;
  // The trail lengthens over the first half of the streaming: with a SecondDelay of 4 it is full
  // after 2 seconds and stays so for 2 more.
  TweenTrailTime(*info.Renderer, 1.0f, SecondDelay * 0.5f);
  const float w = engine::Random::Range(0.2f, 2.0f);
  info.Renderer->startWidth = w;
  info.Renderer->endWidth = w * 0.5f;
  info.Renderer->transform().SetLocalPosition(GetOriginPosition(info.originPos));
  co_await engine::WaitSeconds(SecondDelay);

  if (!info.Renderer) co_return;
  info.Renderer->emitting = false;
  TweenTrailTime(*info.Renderer, 0.0f, 1.0f);
  co_await engine::WaitSeconds(1.0);

  // Each round is a new routine, so the delays, width and spot are drawn afresh.
  if (info.Renderer) StartRoutine(randomTrails(info));
}

BEELINE_COMPONENT(PlayerTrailManager, "PlayerTrailManager");
