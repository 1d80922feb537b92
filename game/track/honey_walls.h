#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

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

  // The highest the wall's text may stand on the screen (1 is the top edge), so the whole
  // word stays in view.
  static constexpr float kLabelTop = 0.8f;

  void Start() override;
  void LateUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Collects the mesh renderers below `t`, depth first, skipping objects with text.
  void AddMeshRenderers(engine::Transform& t);
  void FadeObject();

  static void Fields(engine::FieldList<HoneyWalls>& f) { f.Add("BurstPoints", &HoneyWalls::BurstPoints); }

  const std::vector<engine::Ref<engine::MeshRenderer>>& renderers() const { return _renderers; }

 private:
  engine::Ref<engine::ParticleSystem> _particleSystem;
  std::vector<engine::Ref<engine::MeshRenderer>> _renderers;
  void KeepLabelInView();

  engine::Ref<engine::Transform> label_;  // the wall's text, its first child with one
  float labelHeight_ = 0.0f;              // as authored
  bool burst_ = false;
};
