#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace Base {

// The level object's side of a level change: it answers the level-loaded event while
// its level is in place, and raises OnLevelDisable when its level object goes away,
// which drops every non-constant subscription.
class B_LC_LevelPreparator : public engine::Component {
 public:
  int levelCount = 0;

  void Awake() override;
  void OnDisable() override;
  void OnLevelInitate();
  void OnLevelCommand();

  static void Fields(engine::FieldList<B_LC_LevelPreparator>& f) { f.Add("levelCount", &B_LC_LevelPreparator::levelCount); }
};

// Hooks an object spawned with a level could offer.
class B_LC_ISpawnedLevelObject {
 public:
  virtual ~B_LC_ISpawnedLevelObject() = default;
  virtual void OnLevelAwake() = 0;
  virtual void OnLevelOnEnable() = 0;
  virtual void OnLevelStart() = 0;
  virtual void OnLevelInitate() = 0;
  virtual void OnLevelCommand() = 0;
};

}  // namespace Base
