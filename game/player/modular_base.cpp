/*
 * Ties a module to its player by subscribing its two update methods to the player's actions in
 * Setup and removing them in Flush.
 */
#include "game/player/modular_base.h"

#include "engine/core/registry.h"
#include "game/player/player_main.h"

void ModularBase::Setup(PlayerMain& playerMain) {
  Parent = &playerMain;
  playerMain.UpdateAction.Add(ModuleAction::Bind<&ModularBase::UnUpdate>(*this));
  playerMain.FixedUpdateAction.Add(ModuleAction::Bind<&ModularBase::UnFixedUpdate>(*this));
}

void ModularBase::Go() { CanAct = true; }

void ModularBase::Flush() {
  CanAct = false;
  if (PlayerMain* parent = Parent.get()) {
    // A freshly bound action matches the one added in Setup, because handlers are identified by
    // target and method.
    parent->UpdateAction.Remove(ModuleAction::Bind<&ModularBase::UnUpdate>(*this));
    parent->FixedUpdateAction.Remove(ModuleAction::Bind<&ModularBase::UnFixedUpdate>(*this));
  }
}

BEELINE_COMPONENT(ModularBase, "ModularBase");
