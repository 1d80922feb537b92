#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/render/directional_light.h"
#include "engine/render/material.h"
#include "engine/render/sky.h"
#include "game/levels/world_data.h"

namespace engine {
class SceneObject;
}

// Dresses each level in its world when it is loaded: the world's sky (and so its fog
// colour) and fog distances, the sun's colour and ambient, the ground, its patches and the
// ribbon in the world's colours, the props beside the track, what drifts in its air, and
// the world's music. The
// level files keep their own colours; a level without a world (no world files) is left
// as authored. Looks and sound only: nothing here has a collider or draws on the game's
// random numbers.
//
// Authored: {"type": "WorldScenery", "Sky": "#effects/sky", "Sun": "#effects/sun"}
class WorldScenery : public engine::Component {
 public:
  engine::Ref<engine::Sky> Sky;
  engine::Ref<engine::DirectionalLight> Sun;

  static void Fields(engine::FieldList<WorldScenery>& f) {
    f.Add("Sky", &WorldScenery::Sky).Add("Sun", &WorldScenery::Sun);
  }

  void Start() override;

  // The sky material of a world (made once for each world file and its colours, and shared).
  static std::shared_ptr<const engine::Material> SkyOf(const Base::WorldData& world);
  // Puts the world's look on the sky, the sun and the level (any of them may be null)
  // and its props beside the level's track: what a level load does, for tools as well.
  static void Dress(const Base::WorldData& world, engine::SceneObject* level, engine::Sky* sky,
                    engine::DirectionalLight* sun);
  // The props beside the level's track, under a child "SetDressing" of the level; the
  // seed is the level's generator seed, or one made from its name.
  static engine::SceneObject* AddDressing(const Base::WorldData& world, engine::SceneObject& level);
  // What drifts in the world's air, under a child "Air" of the level (none without "air").
  static engine::SceneObject* AddAir(const Base::WorldData& world, engine::SceneObject& level);

 private:
  void OnLevelLoaded();
};
