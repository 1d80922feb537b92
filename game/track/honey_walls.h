#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
class Transform;
}  // namespace engine

// A wall of honey across the track. It does not act on the player: when the player (the
// object on GameLayers::Player) flies through its trigger volume it bursts (its particle
// system plays), fades every mesh below it and hides its third child. Text on the wall
// is left as it is.
class HoneyWalls : public engine::Component {
 public:
  // Scored once, on the first pass (authored with the wall).
  int BurstPoints = 5;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Collects the mesh renderers below `t`, depth first, skipping objects with text.
  void AddMeshRenderers(engine::Transform& t);
  void FadeObject();

  static void Fields(engine::FieldList<HoneyWalls>& f) { f.Add("BurstPoints", &HoneyWalls::BurstPoints); }

  const std::vector<engine::Ref<engine::MeshRenderer>>& renderers() const { return _renderers; }

 private:
  engine::Ref<engine::ParticleSystem> _particleSystem;
  std::vector<engine::Ref<engine::MeshRenderer>> _renderers;
  bool burst_ = false;
};
