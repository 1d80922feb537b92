#pragma once
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/routine.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/trail_renderer.h"
#include "game/player/modular_base.h"

// Streaks around the player: trail renderers that switch on and off at random, each at
// a random width and from a random spot near its home. The module takes part in the
// module lifecycle but does nothing per frame; a trail streams once its routine has been
// started for its record (nothing in the level flow starts one).
class PlayerTrailManager : public ModularBase {
 public:
  class TrailInfo {
   public:
    engine::Ref<engine::TrailRenderer> Renderer;
    // The trail's home, in its parent's space.
    glm::vec3 originPos{0.0f};
    TrailInfo(engine::TrailRenderer& renderer, const glm::vec3& originPos) : Renderer(&renderer), originPos(originPos) {}
  };

  engine::Ref<engine::Transform> SpawnTransform;
  engine::Ref<engine::TrailRenderer> RendererExample;
  std::vector<std::shared_ptr<const engine::Material>> TrailMaterials;
  int MaxTrailCount = 3;
  std::vector<TrailInfo> TrailInfos;

  void Setup(PlayerMain& playerMain) override;
  void Go() override;

  glm::vec3 GetOriginPosition(const glm::vec3& originPosition) const;
  // The trail routine for one record; start it on this component.
  engine::Routine randomTrails(TrailInfo info);

  static void Fields(engine::FieldList<PlayerTrailManager>& f);
};
