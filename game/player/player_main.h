#pragma once
#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "game/player/modular_base.h"
#include "game/player/module_action.h"

// The root of the player character. It does no game logic of its own: it finds the
// modules on its scene object, sets them up, starts them when the start button is
// pressed, drives them each frame and physics step, and at the final end of the track
// turns the player into a dancing figure.
class PlayerMain : public engine::Component {
 public:
  ModuleAction UpdateAction;
  ModuleAction FixedUpdateAction;
  // Invoked by the movement module at the final end of the track: the swarm's end dance
  // (subscribed during module set-up), then DeactivatePlayer (subscribed last).
  ModuleAction OnEndReachedAction;
  // The dancer that replaces the player; needs an animator with a state "HiveWaltz".
  std::shared_ptr<const engine::Template> HiveWaltzer;
  // The modules, in the order of the components on the scene object.
  std::vector<engine::Ref<ModularBase>> Mods;
  bool CanPlay = false;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void ActivatePlayer();
  // Started and not awaited.
  engine::Task<> DeactivatePlayer();

  static void Fields(engine::FieldList<PlayerMain>& f) { f.Add("HiveWaltzer", &PlayerMain::HiveWaltzer); }

  // The dancer spawned by DeactivatePlayer, once there is one.
  engine::Ref<engine::SceneObject> dancer() const { return dancer_; }

 private:
  engine::Ref<engine::SceneObject> dancer_;
};
